// The drawing as an output of a run: every entity written into a working body
// as the points and blocks come, the groups collected in memory as handles
// are given out, the group record files beside it, and at the end the
// drawing put together from the header, the body and the footer under a
// working name, renamed into place when the run commits.
#pragma once
#include <memory>

#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "output/Output.h"

namespace kv {

// The drawing `options.OutputName`; `lines2D`: parcel lines without heights.
// Handles are given out from `handles`, which outlives the run.
std::unique_ptr<RunOutput> MakeDrawingOutput(const ConversionOptions& options, bool lines2D, HandleCounter& handles);

}  // namespace kv
