// Groups of entities: read back the group record files of a run and write the
// group dictionary entries and the GROUP objects into the footer.
#pragma once
#include <string>

#include "dxf/DxfLines.h"

namespace kv {

class GroupWriter {
 public:
  GroupWriter(const std::string& outputName, const ConversionOptions& opt, HandleCounter& handles);
  void WriteDictionaryEntries(LineWriter& out);
  void WriteGroupObjects(LineWriter& out);

 private:
  std::string outputName_;
  const ConversionOptions& opt_;
  HandleCounter& handles_;
};

}  // namespace kv
