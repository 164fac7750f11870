// The state of a drop-down combo box with an editable text field, and the one
// rule by which setting its selected item changes it: the window's boxes, the
// headless stand-in's and the record of the controls all follow it.
#pragma once
#include <string>
#include <vector>

namespace kv {

// A drop-down combo box with an editable text field. All texts are code page
// 932 bytes.
struct ComboBox {
  std::vector<std::string> items;
  int itemIndex = -1;  // -1: no item selected
  std::string text;    // what the edit field shows

  bool operator==(const ComboBox&) const = default;
};

// Sets the selected item the way the window's combo box does:
// - index -1 on a box without a selection changes nothing (the text stays);
// - index -1 on a box with a selection clears the selection and the text;
// - an index outside the item list selects nothing (-1) and clears the text;
// - a valid index selects that item and its text replaces the text.
void SelectComboIndex(ComboBox& combo, int index);

}  // namespace kv
