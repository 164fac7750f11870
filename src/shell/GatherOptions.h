// Option gathering of the run: the window's control values turned into the
// run's ConversionOptions, the kept settings by the rules of their table.
#pragma once
#include "options/ConversionOptions.h"
#include "shell/ControlValues.h"

namespace kv {

// Fills every field of `o` except OutputName (the run decides it) from the
// controls: first those of the controls the file does not keep, then those of
// the kept settings in their table's order. Strict reals stop the run at the
// first one that is not a number ("'<text>' は浮動小数点数ではありません");
// the table holds them in the run's order (point size, name size, name
// offset, lot size, Z size, Z offset), so the same one is reported. The
// fields before it are already filled. The 2D flag is the caller's to take
// from c.c2D.
void GatherOptions(const ControlValues& c, ConversionOptions& o);

}  // namespace kv
