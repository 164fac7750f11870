/*
 * Index -1 on an unselected box keeps its text; a valid index takes its item's text; anything else
 * clears both.
 */
#include "platform/ComboBox.h"

namespace kv {

void SelectComboIndex(ComboBox& combo, int index) {
  if (index == combo.itemIndex && index == -1) return;
  if (index >= 0 && index < static_cast<int>(combo.items.size())) {
    combo.itemIndex = index;
    combo.text = combo.items[static_cast<size_t>(index)];
  } else {
    combo.itemIndex = -1;
    combo.text.clear();
  }
}

}  // namespace kv
