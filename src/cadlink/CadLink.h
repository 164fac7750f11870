// The CAD link as the window uses it: the process-wide CadLink over the
// system's window functions, and the discovery, channel, hand-off and picks.
#pragma once
#include "cadlink/Channel.h"
#include "cadlink/Discovery.h"
#include "cadlink/HandOff.h"
#include "cadlink/Picks.h"

namespace kv {

// The one CadLink of the program, over CreateSystemWindowFunctions(); made at
// its first use and kept until the program ends. Nothing is searched before a
// pick or a hand-off asks.
CadLink& TheCadLink();

// A pick or a hand-off is waiting for the CAD: a run must not start now.
inline bool CadBusy(const CadLink& link) { return link.busy; }

}  // namespace kv
