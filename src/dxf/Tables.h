// A drawing that stands on its own (ConversionOptions::DrawingTables): its
// TABLES section declares the line type CONTINUOUS, a layer for each layer
// the run draws on, in the colour the CAD link gives that layer, and a text
// style for each style name its labels use, with a font that shows Japanese.
// The header carries the drawing's extents, and the header template's active
// view is centred on them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/Assembly.h"
#include "dxf/DxfLines.h"

namespace kv {

// The font of every text style the drawing declares: MS Gothic, the gothic
// face of every Japanese Windows, as a TrueType collection.
inline constexpr std::string_view kStyleFont = "msgothic.ttc";
inline constexpr std::string_view kStyleFontFamily = "MS Gothic";

struct LayerEntry {
  std::string name;
  int colourIndex = 7;  // the nearest of the 255 colour indexes
  uint32_t rgb = 0xFFFFFF;  // the exact colour (true colour, where the release has it)
};

struct DrawingTables {
  std::vector<LayerEntry> layers;  // "0" first, then the link's order
  std::vector<std::string> styles;
};

// The layers and styles of a run whose entities are of the DrawnKind bits
// `drawn`. A layer gets the colour the CAD link gives it: that of the last
// row of the link's table that is on and names it; layer "0" (and a name left
// empty) stays as a CAD has it, colour 7. Names are compared as the CADs do,
// without regard to the case of ASCII letters, and each is declared once, as
// SpellAsDeclared spells it.
DrawingTables TablesOf(const ConversionOptions& opt, unsigned drawn);

// With the tables the entities name their layers and styles as the tables
// declare them (readers that look a name up by its bytes find it): of the
// names the CADs take for one, each as the first of them in the link's order
// (points, names, parcel lines, lot numbers, heights; styles of names, lot
// numbers, heights) spells it.
void SpellAsDeclared(RepeatedTexts& r);

// A name as the CADs compare names: ASCII letters in upper case, the second
// byte of a double-byte character left as it is.
std::string FoldedName(std::string_view name);

// The header with the drawing's tables: with groups off the release-12
// header with $EXTMIN and $EXTMAX and the tables; with groups on the header
// template of opt.TemplateFolder with its markers filled, the entries it
// lacks added to its tables (handles from `handles`, given before $HANDSEED's,
// owners the tables' heads) and its active view centred on the extents.
// What the template already defines keeps the template's definition.
void WriteHeaderWithTables(LineWriter& out, const DrawingExtents& ext, const ConversionOptions& opt,
                           HandleCounter& handles, unsigned drawn);

}  // namespace kv
