// The conversion pass: reads one SIMA file with its point table and the state
// of the block being read, checks it, transforms its coordinates, and hands
// what it reads to the outputs of the run (output/Output.h).
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "options/ConversionOptions.h"
#include "output/Output.h"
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

// Reads the SIMA file `sima`, opened by the run as `simaName`, and hands every
// point, block and data problem to each of `outputs`, in order; at the end of
// the input they finish, then commit. A field that is no number, or an output
// that cannot write, stops the run with RunStopped (a stop at a line names
// the line). Once the outputs are committed `written` is true, also when
// something thrown after (a message the host fails to show) leaves the pass.
void ConversionPass(LineReader& sima, const std::string& simaName, const ConversionOptions& options,
                    std::span<RunOutput* const> outputs, PassHost& host, bool& written);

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
