#include "dxf/Groups.h"

namespace kv {

GroupWriter::GroupWriter(const std::string& outputName, const ConversionOptions& opt,
                         HandleCounter& handles)
    : outputName_(outputName), opt_(opt), handles_(handles) {}

// The groups themselves are written by a later change; until then the footer
// is copied without them.
void GroupWriter::WriteDictionaryEntries(LineWriter&) {}
void GroupWriter::WriteGroupObjects(LineWriter&) {}

}  // namespace kv
