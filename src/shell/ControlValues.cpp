/*
 * Builds the window's controls as designed: the fixed item lists of the side, alignment, scale and
 * zone boxes, with the scale box's first item selected. FillRoundingCombos resets the three
 * rounding boxes and fills them from the area table's own lists. SetRadio keeps the pair rule,
 * where checking one button unchecks its partner.
 */
#include "shell/ControlValues.h"

#include "area/Rounding.h"
#include "text/Literals.h"

namespace kv {

void SetRadio(bool& button, bool& partner, bool checked) {
  button = checked;
  // Unchecking never touches the partner, so both buttons can end up unchecked.
  if (checked) partner = false;
}

static std::vector<std::string> SideItems() {
  return {std::string(lit::kSideTop), std::string(lit::kSideBottom), std::string(lit::kSideLeft),
          std::string(lit::kSideRight)};
}

// Nine items, the last being an empty text.
static std::vector<std::string> AlignItems() {
  return {std::string(lit::kAlignCenter),      std::string(lit::kAlignTopCenter),
          std::string(lit::kAlignLeftBottom),  std::string(lit::kAlignLeftMiddle),
          std::string(lit::kAlignLeftTop),     std::string(lit::kAlignRightBottom),
          std::string(lit::kAlignRightMiddle), std::string(lit::kAlignRightTop),
          std::string()};
}

// An empty item (no zone), then "1系" to "19系": an item's index is its zone.
static std::vector<std::string> ZoneItems() {
  std::vector<std::string> items{std::string()};
  for (int zone = 1; zone <= 19; ++zone) items.push_back(std::to_string(zone) + std::string(lit::kZoneSuffix));
  return items;
}

ControlValues DesignTimeControls() {
  ControlValues c;
  c.nameSideCombo.items = SideItems();
  c.nameAlignCombo.items = AlignItems();
  c.heightSideCombo.items = SideItems();
  c.heightAlignCombo.items = AlignItems();
  // Twelve scale items, and index 0 ("1") is selected.
  c.scaleCombo.items = {"1", "50", "100", "250", "500", "600", "800", "1000", "1600", "2000", "2500", "5000"};
  SelectComboIndex(c.scaleCombo, 0);
  c.zoneCombo.items = ZoneItems();
  return c;
}

void FillRoundingCombos(ControlValues& c) {
  // The lists are the area table's own, so a choice and its meaning agree.
  auto texts = [](const std::vector<std::string_view>& items) {
    // The table's string_views are copied into strings the boxes own.
    return std::vector<std::string>(items.begin(), items.end());
  };
  // Each box is reset before it is filled, so calling this again neither appends to a list nor
  // keeps an old selection or text.
  for (ComboBox* box : {&c.coordRoundingCombo, &c.calcRoundingCombo, &c.areaRoundingCombo}) *box = ComboBox{};
  c.coordRoundingCombo.items = texts(CoordRoundingItems());
  c.calcRoundingCombo.items = texts(CalcRoundingItems());
  c.areaRoundingCombo.items = texts(AreaRoundingItems());
}

}  // namespace kv
