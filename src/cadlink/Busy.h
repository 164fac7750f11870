// The mark of a CAD action in progress (a pick or a hand-off), set for the
// action's whole length so that a click during one of its waits does nothing.
#pragma once
#include "cadlink/Discovery.h"

namespace kv {

class CadBusyScope {
 public:
  explicit CadBusyScope(CadLink& link) : link_(link), entered_(!link.busy) { link_.busy = true; }
  ~CadBusyScope() {
    if (entered_) link_.busy = false;
  }
  CadBusyScope(const CadBusyScope&) = delete;
  CadBusyScope& operator=(const CadBusyScope&) = delete;
  // False when another action held the link already: this one must do nothing.
  bool Entered() const { return entered_; }

 private:
  CadLink& link_;
  bool entered_;
};

}  // namespace kv
