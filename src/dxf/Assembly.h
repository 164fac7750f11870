// Assembly of the output drawing: the header (minimal, or the template with
// its markers filled), the copied entity body, the footer template with groups.
#pragma once
#include <string>

#include "dxf/DxfLines.h"

namespace kv {

class DrawingGroups;

// Smallest and largest drawing x and y of the run's boundary points.
struct DrawingExtents {
  long double minX = 1e22L, minY = 1e22L, maxX = -1e22L, maxY = -1e22L;
  void Widen(long double x, long double y) {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
};

// The two templates in `folder` (ConversionOptions::TemplateFolder).
std::string HeaderTemplatePath(const std::string& folder);
std::string FooterTemplatePath(const std::string& folder);

// The highest handle the two templates in `folder` give their objects (group
// codes 5 and 105). A template that cannot be read stops the run.
uint64_t HighestTemplateHandle(const std::string& folder);

// Minimal header with groups off; the header template of opt.TemplateFolder
// with groups on. With opt.DrawingTables, the header with the drawing's tables
// (dxf/Tables.h), of the entities of the DrawnKind bits `drawn`.
void WriteHeader(LineWriter& out, const DrawingExtents& ext, const ConversionOptions& opt,
                 HandleCounter& handles, unsigned drawn = 0);
// One line of the header template: the line, then the values of a marker
// ("$HANDSEED": a new handle; "$EXTMIN", "$EXTMAX": the extents).
void CopyHeaderLine(LineWriter& out, std::string_view line, const DrawingExtents& ext, HandleCounter& handles);
// Copies every line of the body into `out`, through the body's own file
// (written out to its end beforehand).
void AppendBody(const LineWriter& body, LineWriter& out);
// Skips 1000 handles and copies the footer template of opt.TemplateFolder
// into `out`, writing the group dictionary entries of `groups` at "$A2" and
// their GROUP objects at "$GROUP". A footer that cannot be read stops the run.
void WriteFooterAndGroups(LineWriter& out, const ConversionOptions& opt, HandleCounter& handles,
                          DrawingGroups& groups);

}  // namespace kv
