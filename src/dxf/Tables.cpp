#include "dxf/Tables.h"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "text/Errors.h"
#include "text/Fields.h"
#include "text/FixedPoint.h"
#include "text/LineReader.h"

namespace kv {

namespace {

using O = ConversionOptions;

// The CAD link's layer table, in its order: the switch, the layer name, the
// colour it gives the layer ("0,0,255" points, "0,0,128" names, "0,255,0"
// parcel lines, lot numbers and heights) as the nearest colour index and as
// the exact colour. Blue and green are indexes 5 and 3 exactly; navy is 174
// (0,0,127), one step from it.
struct LinkRow {
  unsigned kind;
  bool O::*on;
  std::string O::*layer;
  int colourIndex;
  uint32_t rgb;
};
constexpr LinkRow kLinkRows[] = {
    {kDrawnPoints, &O::DrawPoints, &O::PointLayer, 5, 0x0000FF},
    {kDrawnNames, &O::DrawPointNames, &O::NameLayer, 174, 0x000080},
    {kDrawnParcels, &O::DrawParcelLines, &O::ParcelLayer, 3, 0x00FF00},
    {kDrawnLots, &O::DrawLotNumbers, &O::LotLayer, 3, 0x00FF00},
    {kDrawnHeights, &O::DrawZ, &O::ZLayer, 3, 0x00FF00},
};

// The label kinds, in the link's order.
constexpr unsigned kStyleKinds[] = {kDrawnNames, kDrawnLots, kDrawnHeights};

constexpr std::string_view kContinuous = "CONTINUOUS";

bool Contains(const std::vector<std::string>& folded, std::string_view name) {
  return std::find(folded.begin(), folded.end(), FoldedName(name)) != folded.end();
}

// An integer value as the template writes them: right-aligned in `width`.
std::string Integer(long long value, size_t width = 6) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// How the entries of one drawing are written: the release-12 form has no
// handles and no subclass markers; line weights and plot styles came with
// AC1015, true colour with AC1018.
struct EntryForm {
  bool handles = false;
  bool lineWeights = false;
  bool trueColour = false;
  std::string plotStyle;  // the plot style the template's layers name (390), if any
  std::string continuous{kContinuous};  // the line type's name as the drawing spells it
};

EntryForm FormOf(std::string_view version) {
  EntryForm f;
  f.handles = version >= "AC1012";
  f.lineWeights = version >= "AC1015";
  f.trueColour = version >= "AC1018";
  return f;
}

// "  0" kind, then with handles a new handle, the owner (the table's head)
// and the two subclass markers.
void EntryHead(LineWriter& out, const EntryForm& f, HandleCounter& handles, std::string_view kind,
               std::string_view owner, std::string_view subclass) {
  DxfPair(out, "  0", kind);
  if (!f.handles) return;
  DxfPair(out, "  5", NextHandle(handles));
  if (!owner.empty()) DxfPair(out, "330", owner);
  DxfPair(out, "100", "AcDbSymbolTableRecord");
  DxfPair(out, "100", subclass);
}

void WriteLineType(LineWriter& out, const EntryForm& f, HandleCounter& handles, std::string_view owner) {
  EntryHead(out, f, handles, "LTYPE", owner, "AcDbLinetypeTableRecord");
  DxfPair(out, "  2", kContinuous);
  DxfPair(out, " 70", Integer(0));
  DxfPair(out, "  3", "Solid line");
  DxfPair(out, " 72", Integer(65));
  DxfPair(out, " 73", Integer(0));
  DxfPair(out, " 40", "0.0");
}

void WriteLayer(LineWriter& out, const EntryForm& f, HandleCounter& handles, std::string_view owner,
                const LayerEntry& layer) {
  EntryHead(out, f, handles, "LAYER", owner, "AcDbLayerTableRecord");
  DxfPair(out, "  2", layer.name);
  DxfPair(out, " 70", Integer(0));
  DxfPair(out, " 62", Integer(layer.colourIndex));
  DxfPair(out, "  6", f.continuous);
  if (f.trueColour) DxfPair(out, "420", Integer(layer.rgb, 0));
  if (f.lineWeights) DxfPair(out, "370", Integer(-3));
  if (f.lineWeights && !f.plotStyle.empty()) DxfPair(out, "390", f.plotStyle);
}

void WriteStyle(LineWriter& out, const EntryForm& f, HandleCounter& handles, std::string_view owner,
                std::string_view name) {
  EntryHead(out, f, handles, "STYLE", owner, "AcDbTextStyleTableRecord");
  DxfPair(out, "  2", name);
  DxfPair(out, " 70", Integer(0));
  DxfPair(out, " 40", "0.0");
  DxfPair(out, " 41", "1.0");
  DxfPair(out, " 50", "0.0");
  DxfPair(out, " 71", Integer(0));
  DxfPair(out, " 42", "2.5");
  DxfPair(out, "  3", kStyleFont);
  DxfPair(out, "  4", "");
  // The font's family name, for readers that look for a face rather than a
  // file; the flags: character set 128 (Shift-JIS) in the second byte, fixed
  // pitch and the modern family (0x31) in the first; not bold, not italic.
  DxfPair(out, "1001", "ACAD");
  DxfPair(out, "1000", kStyleFontFamily);
  DxfPair(out, "1071", Integer(0x8031, 9));
}

void WriteAppId(LineWriter& out, const EntryForm& f, HandleCounter& handles, std::string_view owner) {
  EntryHead(out, f, handles, "APPID", owner, "AcDbRegAppTableRecord");
  DxfPair(out, "  2", "ACAD");
  DxfPair(out, " 70", Integer(0));
}

// What the drawing adds to each of its tables: the line type, the layers,
// the styles, and the application ACAD whose data the styles carry.
struct Additions {
  bool lineType = false;
  std::vector<const LayerEntry*> layers;
  std::vector<const std::string*> styles;
  bool appId = false;
};

enum Table { kLineTypes, kLayers, kStyles, kAppIds, kTableCount };
constexpr std::string_view kTableNames[kTableCount] = {"LTYPE", "LAYER", "STYLE", "APPID"};

size_t AddedTo(const Additions& a, int table) {
  switch (table) {
    case kLineTypes: return a.lineType ? 1 : 0;
    case kLayers: return a.layers.size();
    case kStyles: return a.styles.size();
    default: return a.appId ? 1 : 0;
  }
}

void WriteEntries(LineWriter& out, const EntryForm& f, HandleCounter& handles, std::string_view owner,
                  const Additions& a, int table) {
  if (table == kLineTypes && a.lineType) WriteLineType(out, f, handles, owner);
  if (table == kLayers)
    for (const LayerEntry* layer : a.layers) WriteLayer(out, f, handles, owner, *layer);
  if (table == kStyles)
    for (const std::string* style : a.styles) WriteStyle(out, f, handles, owner, *style);
  if (table == kAppIds && a.appId) WriteAppId(out, f, handles, owner);
}

// A whole table: its head (with handles: a new handle, owner 0), its entries, ENDTAB.
void WriteTable(LineWriter& out, const EntryForm& f, HandleCounter& handles, const Additions& a, int table) {
  DxfPair(out, "  0", "TABLE");
  DxfPair(out, "  2", kTableNames[table]);
  std::string head;
  if (f.handles) {
    head = NextHandle(handles);
    DxfPair(out, "  5", head);
    DxfPair(out, "330", "0");
    DxfPair(out, "100", "AcDbSymbolTable");
  }
  DxfPair(out, " 70", Integer(static_cast<long long>(AddedTo(a, table))));
  WriteEntries(out, f, handles, head, a, table);
  DxfPair(out, "  0", "ENDTAB");
}

void WriteExtent(LineWriter& out, const DrawingExtents& ext, bool min) {
  DxfReal(out, " 10", min ? ext.minX : ext.maxX, 6, 2);
  DxfReal(out, " 20", min ? ext.minY : ext.maxY, 6, 2);
  DxfPair(out, " 30", "0.0");
}

// The release-12 header of a drawing without groups, with its tables.
void WriteMinimalHeaderWithTables(LineWriter& out, const DrawingExtents& ext, const DrawingTables& t) {
  DxfPair(out, "  0", "SECTION");
  DxfPair(out, "  2", "HEADER");
  DxfPair(out, "  9", "$ACADVER");
  DxfPair(out, "  1", "AC1009");
  DxfPair(out, "  9", "$DWGCODEPAGE");
  DxfPair(out, "  3", "ANSI_932");
  DxfPair(out, "  9", "$EXTMIN");
  WriteExtent(out, ext, true);
  DxfPair(out, "  9", "$EXTMAX");
  WriteExtent(out, ext, false);
  DxfPair(out, "  0", "ENDSEC");
  DxfPair(out, "  0", "SECTION");
  DxfPair(out, "  2", "TABLES");
  Additions all;
  all.lineType = all.appId = true;
  for (const LayerEntry& layer : t.layers) all.layers.push_back(&layer);
  for (const std::string& style : t.styles) all.styles.push_back(&style);
  HandleCounter none;  // the release-12 form gives out no handle
  for (int table = 0; table < kTableCount; ++table) WriteTable(out, EntryForm{}, none, all, table);
  DxfPair(out, "  0", "ENDSEC");
  DxfPair(out, "  0", "SECTION");
  DxfPair(out, "  2", "BLOCKS");
  DxfPair(out, "  0", "ENDSEC");
}

// --- The header template -------------------------------------------------
// The template is read whole (it is a few hundred lines) as pairs of a group
// code and a value; the markers $HANDSEED, $EXTMIN and $EXTMAX are values of
// "  9" pairs like every header variable's name.

constexpr size_t kNone = SIZE_MAX;

// The order of the tables in a drawing; a table the template lacks goes
// before the first of its tables that comes after it.
constexpr std::string_view kTableOrder[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                            "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
int TableRank(std::string_view name) {
  for (size_t i = 0; i < std::size(kTableOrder); ++i)
    if (kTableOrder[i] == name) return static_cast<int>(i);
  return static_cast<int>(std::size(kTableOrder));
}

struct TableScan {
  std::string name;            // folded
  size_t head = kNone;         // the pair "0 TABLE"
  size_t end = kNone;          // the pair "0 ENDTAB"
  size_t countLine = kNone;    // the line of the head's " 70" value
  std::string handle;          // the head's handle
  std::vector<std::string> names;  // its entries' names, folded
};

struct ActiveView {
  size_t centreX = kNone, centreY = kNone, height = kNone, aspect = kNone;  // value lines
  bool active = false;  // the entry is named *Active
};

struct TemplateScan {
  std::string version = "AC1009";  // $ACADVER; a drawing without one is of release 12
  std::vector<TableScan> tables;
  size_t tablesEnd = kNone;      // the pair "0 ENDSEC" of the TABLES section
  size_t sectionAfter = kNone;   // without a TABLES section: the pair "0 SECTION" of the first
                                 // section after the header and the classes
  std::string plotStyle;         // the first 390 of a layer
  std::string continuous;        // the line type CONTINUOUS as the template spells it
  std::vector<ActiveView> views;

  TableScan* Find(std::string_view folded) {
    for (TableScan& t : tables)
      if (t.name == folded) return &t;
    return nullptr;
  }
};

TemplateScan ScanTemplate(const std::vector<std::string>& lines) {
  TemplateScan s;
  std::string section, variable;
  bool sectionName = false, tableName = false, inHead = false;
  size_t sectionAt = kNone;
  TableScan* table = nullptr;
  for (size_t p = 0; 2 * p + 1 < lines.size(); ++p) {
    const std::string code = Trim(lines[2 * p]);
    const std::string& value = lines[2 * p + 1];
    if (code == "0") {
      const std::string word = FoldedName(Trim(value));
      if (word == "SECTION") {
        sectionName = true;
        sectionAt = p;
      } else if (word == "ENDSEC") {
        if (section == "TABLES" && s.tablesEnd == kNone) s.tablesEnd = p;
        section.clear();
        table = nullptr;
      } else if (section == "TABLES" && word == "TABLE") {
        s.tables.emplace_back();
        table = &s.tables.back();
        table->head = p;
        tableName = inHead = true;
      } else if (section == "TABLES" && word == "ENDTAB") {
        if (table) table->end = p;
        table = nullptr;
      } else if (table) {
        inHead = false;
        if (table->name == "VPORT") s.views.emplace_back();
      }
      continue;
    }
    if (sectionName && code == "2") {
      section = FoldedName(Trim(value));
      sectionName = false;
      if (section != "HEADER" && section != "CLASSES" && section != "TABLES" && s.sectionAfter == kNone)
        s.sectionAfter = sectionAt;
      continue;
    }
    if (section == "HEADER") {
      if (code == "9") variable = value;
      else if (variable == "$ACADVER" && code == "1") s.version = Trim(value);
      continue;
    }
    if (!table) continue;
    if (tableName && code == "2") {
      table->name = FoldedName(Trim(value));
      tableName = false;
      continue;
    }
    if (inHead) {
      if (code == "5" && table->handle.empty()) table->handle = value;
      if (code == "70" && table->countLine == kNone) table->countLine = 2 * p + 1;
      continue;
    }
    if (code == "2") {
      const std::string name = FoldedName(Trim(value));
      table->names.push_back(name);
      if (table->name == "LTYPE" && name == kContinuous && s.continuous.empty()) s.continuous = Trim(value);
      if (table->name == "VPORT" && name == "*ACTIVE") s.views.back().active = true;
    } else if (table->name == "LAYER" && code == "390" && s.plotStyle.empty()) {
      s.plotStyle = value;
    } else if (table->name == "VPORT") {
      ActiveView& v = s.views.back();
      if (code == "12") v.centreX = 2 * p + 1;
      else if (code == "22") v.centreY = 2 * p + 1;
      else if (code == "40") v.height = 2 * p + 1;
      else if (code == "41") v.aspect = 2 * p + 1;
    }
  }
  return s;
}

// The active view centred on the extents (when there are any), tall enough
// to show them with a margin; a single point keeps the view's height.
void CentreViews(const TemplateScan& s, const std::vector<std::string>& lines, const DrawingExtents& ext,
                 std::map<size_t, std::string>& replaced) {
  if (!(ext.minX <= ext.maxX && ext.minY <= ext.maxY)) return;
  for (const ActiveView& v : s.views) {
    if (!v.active || v.centreX == kNone || v.centreY == kNone) continue;
    replaced[v.centreX] = FormatFixed((ext.minX + ext.maxX) / 2, 6, 3);
    replaced[v.centreY] = FormatFixed((ext.minY + ext.maxY) / 2, 6, 3);
    long double aspect = 1;
    if (v.aspect != kNone && (!TryParseStrictReal(lines[v.aspect], aspect) || !(aspect > 0))) aspect = 1;
    const long double height = std::max(ext.maxY - ext.minY, (ext.maxX - ext.minX) / aspect) * 1.1L;
    if (v.height != kNone && height > 0) replaced[v.height] = FormatFixed(height, 6, 3);
  }
}

void WriteTemplateWithTables(LineWriter& out, const std::vector<std::string>& lines, const DrawingExtents& ext,
                             const DrawingTables& t, HandleCounter& handles) {
  TemplateScan s = ScanTemplate(lines);
  EntryForm form = FormOf(s.version);
  form.plotStyle = s.plotStyle;
  if (!s.continuous.empty()) form.continuous = s.continuous;

  // What the template already defines keeps its definition.
  const std::vector<std::string> nothing;
  auto defined = [&](int table) -> const std::vector<std::string>& {
    const TableScan* found = s.Find(kTableNames[table]);
    return found ? found->names : nothing;
  };
  Additions a;
  a.lineType = !Contains(defined(kLineTypes), kContinuous);
  for (const LayerEntry& layer : t.layers)
    if (!Contains(defined(kLayers), layer.name)) a.layers.push_back(&layer);
  for (const std::string& style : t.styles)
    if (!Contains(defined(kStyles), style)) a.styles.push_back(&style);
  a.appId = !a.styles.empty() && !Contains(defined(kAppIds), "ACAD");

  // Where each addition goes: the entries before their table's ENDTAB, a
  // table the template lacks before the first table after it (or the end of
  // the section), a section the template lacks before the next section.
  struct Insertion {
    size_t at;
    int table;
    const TableScan* into;  // nullptr: a table of its own
  };
  std::vector<Insertion> insertions;
  std::map<size_t, std::string> replaced;  // value lines by line index
  bool newSection = false;
  size_t sectionAt = kNone;
  for (int table = 0; table < kTableCount; ++table) {
    const size_t added = AddedTo(a, table);
    if (added == 0) continue;
    const TableScan* into = s.Find(kTableNames[table]);
    if (into && into->end != kNone) {
      insertions.push_back({into->end, table, into});
      const int32_t count = into->countLine != kNone ? ParseIntOr(lines[into->countLine], -1) : -1;
      if (count >= 0)
        replaced[into->countLine] = Integer(count + static_cast<long long>(added), lines[into->countLine].size());
      continue;
    }
    if (s.tablesEnd == kNone) {
      newSection = true;
      sectionAt = s.sectionAfter != kNone ? s.sectionAfter : lines.size() / 2;
      insertions.push_back({sectionAt, table, nullptr});
      continue;
    }
    size_t at = s.tablesEnd;
    for (const TableScan& other : s.tables)
      if (other.head != kNone && TableRank(other.name) > TableRank(kTableNames[table]) && other.head < at)
        at = other.head;
    insertions.push_back({at, table, nullptr});
  }
  std::stable_sort(insertions.begin(), insertions.end(),
                   [](const Insertion& x, const Insertion& y) { return x.at < y.at; });
  CentreViews(s, lines, ext, replaced);

  // The inserted lines are laid out first, in the order of the file, so
  // their handles follow one another and come before $HANDSEED's.
  std::map<size_t, std::string> inserted;
  LineWriter text{LineWriter::InMemory{}};
  for (size_t i = 0; i < insertions.size(); ++i) {
    const Insertion& in = insertions[i];
    text.Buffer().clear();
    const bool opensSection = newSection && in.at == sectionAt && (i == 0 || insertions[i - 1].at != in.at);
    const bool closesSection =
        newSection && in.at == sectionAt && (i + 1 == insertions.size() || insertions[i + 1].at != in.at);
    if (opensSection) {
      DxfPair(text, "  0", "SECTION");
      DxfPair(text, "  2", "TABLES");
    }
    if (in.into) WriteEntries(text, form, handles, in.into->handle, a, in.table);
    else WriteTable(text, form, handles, a, in.table);
    if (closesSection) DxfPair(text, "  0", "ENDSEC");
    inserted[in.at] += text.Buffer();
  }

  for (size_t i = 0; i < lines.size(); ++i) {
    if (i % 2 == 0) {
      auto at = inserted.find(i / 2);
      if (at != inserted.end()) DxfCopy(out, at->second);
    }
    auto value = replaced.find(i);
    CopyHeaderLine(out, value != replaced.end() ? value->second : lines[i], ext, handles);
  }
  auto atEnd = inserted.find((lines.size() + 1) / 2);
  if (atEnd != inserted.end()) DxfCopy(out, atEnd->second);
}

}  // namespace

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;  // a double-byte character: its second byte may look like a letter
    } else if (c >= 'a' && c <= 'z') {
      folded[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return folded;
}

// Names that the CADs take for one are spelt as the first of them.
void SpellAlike(std::initializer_list<std::string*> names) {
  for (auto at = names.begin(); at != names.end(); ++at) {
    const std::string folded = FoldedName(**at);
    for (auto before = names.begin(); before != at; ++before) {
      if (FoldedName(**before) == folded) {
        **at = **before;
        break;
      }
    }
  }
}

void SpellAsDeclared(RepeatedTexts& r) {
  SpellAlike({&r.pointLayer, &r.nameLayer, &r.parcelLayer, &r.lotLayer, &r.heightLayer});
  SpellAlike({&r.nameStyle, &r.lotStyle, &r.heightStyle});
}

DrawingTables TablesOf(const ConversionOptions& opt, unsigned drawn) {
  // The names as the entities write them.
  RepeatedTexts r;
  r.pointLayer = DrawingLayer(opt.PointLayer), r.nameLayer = DrawingLayer(opt.NameLayer);
  r.parcelLayer = DrawingLayer(opt.ParcelLayer), r.lotLayer = DrawingLayer(opt.LotLayer);
  r.heightLayer = DrawingLayer(opt.ZLayer);
  r.nameStyle = Trim(opt.NameStyle), r.lotStyle = Trim(opt.LotStyle), r.heightStyle = Trim(opt.ZStyle);
  SpellAsDeclared(r);
  const std::string* layers[] = {&r.pointLayer, &r.nameLayer, &r.parcelLayer, &r.lotLayer, &r.heightLayer};
  const std::string* styles[] = {&r.nameStyle, &r.lotStyle, &r.heightStyle};

  DrawingTables t;
  t.layers.push_back({"0", 7, 0xFFFFFF});
  std::vector<std::string> folded{"0"};
  for (size_t i = 0; i < std::size(kLinkRows); ++i) {
    if (!(drawn & kLinkRows[i].kind)) continue;
    const std::string& name = *layers[i];
    if (Contains(folded, name)) continue;
    folded.push_back(FoldedName(name));
    LayerEntry layer{name, 7, 0xFFFFFF};
    // The link names each layer whose row is on, the last one last: its
    // colour is the one the layer keeps.
    for (const LinkRow& other : kLinkRows) {
      if (opt.*other.on && FoldedName(DrawingLayer(opt.*other.layer)) == folded.back()) {
        layer.colourIndex = other.colourIndex;
        layer.rgb = other.rgb;
      }
    }
    t.layers.push_back(std::move(layer));
  }
  std::vector<std::string> foldedStyles;
  for (size_t i = 0; i < std::size(kStyleKinds); ++i) {
    const std::string& name = *styles[i];
    if (!(drawn & kStyleKinds[i]) || name.empty() || Contains(foldedStyles, name)) continue;
    foldedStyles.push_back(FoldedName(name));
    t.styles.push_back(name);
  }
  return t;
}

void WriteHeaderWithTables(LineWriter& out, const DrawingExtents& ext, const ConversionOptions& opt,
                           HandleCounter& handles, unsigned drawn) {
  const DrawingTables tables = TablesOf(opt, drawn);
  if (!opt.GroupLevel1) {
    WriteMinimalHeaderWithTables(out, ext, tables);
    return;
  }
  LineReader in;
  const std::string path = HeaderTemplatePath(opt.TemplateFolder);
  if (!in.Open(path)) ThrowCannotOpen(path);
  std::vector<std::string> lines;
  for (std::string line; in.Next(line);) lines.push_back(line);
  WriteTemplateWithTables(out, lines, ext, tables, handles);
}

}  // namespace kv
