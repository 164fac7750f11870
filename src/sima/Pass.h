// The conversion pass: one SIMA file in, one DXF drawing out, with the
// working files, the point table, the block state and the diagnostic lists.
#pragma once
#include <cstdint>
#include <string>

#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "sima/Diagnostics.h"

namespace kv {

// What the pass needs of whoever drives it (the window, the command line).
class PassHost {
 public:
  virtual ~PassHost() = default;
  // Called after every SIMA line; a window lets its pending messages run
  // (throttled to every few milliseconds).
  virtual void ProcessMessages() {}
  // A notice for the user (code page 932 text; lines separated by CR).
  virtual void ShowMessage(const std::string& cp932Text) {}
  // Bytes of the SIMA file read so far, of `total`; called now and then.
  virtual void Progress(uint64_t done, uint64_t total) {}
};

// False when the SIMA file cannot be opened (nothing drawn). Data problems go
// to `lists`; a field that is no number, a missing template or a file that
// cannot be written stops the run with RunStopped.
bool ConversionPass(const std::string& simaName, const std::string& outputName, bool lines2D,
                    const ConversionOptions& options, HandleCounter& handles,
                    DiagnosticLists& lists, PassHost& host);

// "D00" after its block number: the key and the type (1 or 2) with the rules
// for a type that is missing or not an integer. Exposed for tests.
struct ParcelHeader {
  std::string key;
  int type = 1;
  bool typeWasBad = false;  // the line earns error 2003
};
ParcelHeader SplitParcelHeader(const std::string& line);

}  // namespace kv
