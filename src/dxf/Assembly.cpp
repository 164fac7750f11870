#include "dxf/Assembly.h"

#include "dxf/Groups.h"
#include "dxf/Tables.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/File.h"
#include "text/LineReader.h"

namespace kv {

std::string HeaderTemplatePath(const std::string& folder) { return folder + "SHEAD.HED"; }
std::string FooterTemplatePath(const std::string& folder) { return folder + "SFOOT.FOT"; }

// The templates are pairs of a group code and a value; the footer's markers
// "$A2" and "$GROUP" stand alone between them.
uint64_t HighestTemplateHandle(const std::string& folder) {
  uint64_t highest = 0;
  for (const std::string& path : {HeaderTemplatePath(folder), FooterTemplatePath(folder)}) {
    LineReader in;
    if (!in.Open(path)) ThrowCannotOpen(path);
    // Read through views of the reader's lines: the code is looked at only
    // until the next line is read.
    std::string_view line;
    bool isCode = true, handleCode = false;
    while (in.Next(line)) {
      if (line == "$A2" || line == "$GROUP") continue;
      uint64_t handle;
      if (isCode) {
        const std::string_view code = TrimmedView(line);
        handleCode = code == "5" || code == "105";
      } else if (handleCode && ParseHandle(line, handle) && handle > highest) {
        highest = handle;
      }
      isCode = !isCode;
    }
  }
  return highest;
}

static void WriteMinimalHeader(LineWriter& out) {
  static const char* const kLines[] = {
      "  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009",
      // Texts are Shift-JIS: say so, or readers decode them as ANSI_1252.
      "  9", "$DWGCODEPAGE", "  3", "ANSI_932",
      "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "ENDSEC",
      "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"};
  for (size_t i = 0; i + 1 < std::size(kLines); i += 2) DxfPair(out, kLines[i], kLines[i + 1]);
}

void CopyHeaderLine(LineWriter& out, std::string_view line, const DrawingExtents& ext, HandleCounter& handles) {
  DxfLine(out, line);
  if (line == "$HANDSEED") {
    DxfPair(out, "  5", NextHandle(handles));
  } else if (line == "$EXTMIN" || line == "$EXTMAX") {
    bool min = line == "$EXTMIN";
    DxfReal(out, " 10", min ? ext.minX : ext.maxX, 6, 2);
    DxfReal(out, " 20", min ? ext.minY : ext.maxY, 6, 2);
    DxfPair(out, " 30", "0.0");
  }
}

void WriteHeader(LineWriter& out, const DrawingExtents& ext, const ConversionOptions& opt,
                 HandleCounter& handles, unsigned drawn) {
  if (opt.DrawingTables) {
    WriteHeaderWithTables(out, ext, opt, handles, drawn);
    return;
  }
  if (!opt.GroupLevel1) {
    WriteMinimalHeader(out);
    return;
  }
  LineReader in;
  std::string path = HeaderTemplatePath(opt.TemplateFolder);
  if (!in.Open(path)) ThrowCannotOpen(path);
  std::string_view line;  // the reader's, until the next line
  while (in.Next(line)) CopyHeaderLine(out, line, ext, handles);
}

void AppendBody(const LineWriter& body, LineWriter& out) {
  // The body holds nothing but CR LF lines written by this program, so its
  // lines are copied unchanged by copying its bytes.
  out.AppendFrom(body);
}

void WriteFooterAndGroups(LineWriter& body, const ConversionOptions& opt, HandleCounter& handles,
                          DrawingGroups& groups) {
  SkipHandles(handles, 1000);
  LineReader in;
  std::string path = FooterTemplatePath(opt.TemplateFolder);
  if (!in.Open(path)) ThrowCannotOpen(path);
  // The template is pairs of a group code and a value, the markers standing
  // alone between them. The handle of the object being copied is kept: the
  // object in which "$A2" stands is the group dictionary, the groups' owner.
  std::string line, code, objectHandle;
  bool isCode = true;
  while (in.Next(line)) {
    if (line == "$A2") {
      groups.SetOwner(objectHandle);
      groups.WriteDictionaryEntries(body, handles);
      continue;
    }
    if (line == "$GROUP") {
      groups.WriteGroupObjects(body, handles);
      continue;
    }
    DxfLine(body, line);
    if (isCode) {
      code = Trim(line);
    } else if (code == "0") {
      objectHandle.clear();
    } else if (code == "5" && objectHandle.empty()) {
      objectHandle = line;
    }
    isCode = !isCode;
  }
}

}  // namespace kv
