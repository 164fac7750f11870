/*
 * Makes the single CadLink on first call, over system window functions that outlive it.
 */
#include "cadlink/CadLink.h"

namespace kv {

CadLink& TheCadLink() {
  static std::unique_ptr<WindowFunctions> functions = CreateSystemWindowFunctions();
  static CadLink link = [] {
    CadLink l;
    l.win = functions.get();
    return l;
  }();
  return link;
}

}  // namespace kv
