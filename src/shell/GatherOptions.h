// Option gathering of the run: the window's control values turned into the
// run's ConversionOptions, field by field in the run's order.
#pragma once
#include "options/ConversionOptions.h"
#include "shell/ControlValues.h"

namespace kv {

// Fills every field of `o` except OutputName (the run decides it) from the
// controls. Strict reals stop the run at the first one that is not a number
// ("'<text>' は浮動小数点数ではありません"); the fields before it are already
// filled. The 2D flag is the caller's to take from c.c2D.
void GatherOptions(const ControlValues& c, ConversionOptions& o);

}  // namespace kv
