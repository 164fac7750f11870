// The conversion pass: one SIMA file in, one DXF drawing out, with the
// working files, the point table, the block state and the diagnostic lists.
#pragma once
#include <cstdint>
#include <string>

#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "sima/Diagnostics.h"
#include "text/LineReader.h"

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

// Reads the SIMA file `sima`, opened by the run as `simaName`, and writes the
// drawing. Data problems go to `lists`, which are closed before the drawing
// is renamed into place; a field that is no number, a missing template or a
// file that cannot be read or written stops the run with RunStopped. Once the
// drawing stands in its place `written` is true, also when something thrown
// after (a message the host fails to show) leaves the pass.
void ConversionPass(LineReader& sima, const std::string& simaName, const std::string& outputName,
                    bool lines2D, const ConversionOptions& options, HandleCounter& handles,
                    DiagnosticLists& lists, PassHost& host, bool& written);

// How the run reads a SIMA file with the encoding the options name.
TextEncoding SimaEncoding(const ConversionOptions& options);

// "D00" after its block number: the key and the type (1 or 2) with the rules
// for a type that is missing or not an integer. Exposed for tests.
struct ParcelHeader {
  std::string key;
  int type = 1;
  bool typeWasBad = false;  // the line earns error 2003
};
ParcelHeader SplitParcelHeader(const std::string& line);

}  // namespace kv
