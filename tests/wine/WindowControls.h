// WindowControls: Kavrel's controls found by the names of its table of
// controls (shell/MainWindowControls.h), for the programs that drive its window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "WinTestUtil.h"
#include "shell/MainWindowControls.h"

namespace kv::wintest {

// Code page 932 text (the captions of the table of controls) as UTF-16.
inline std::wstring FromCp932(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(932, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(932, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// The window class Kavrel makes a control of the kind `kind` of.
inline const wchar_t* ClassOfKind(kv::ControlKind kind) {
  switch (kind) {
    case kv::ControlKind::Label: return L"Static";
    case kv::ControlKind::Edit: return L"Edit";
    case kv::ControlKind::ComboBox: return L"ComboBox";
    case kv::ControlKind::StatusBar: return L"msctls_statusbar32";
    default: return L"Button";  // check and radio buttons, group boxes, push buttons
  }
}

// The control of Kavrel's window named `name` in its table of controls
// (shell/MainWindowControls.h): the child of its kind's class whose top left
// corner lies where the table puts it.
inline const Child* ByName(const std::vector<Child>& all, std::string_view name) {
  for (const kv::ControlRow& row : kv::kMainWindowControls)
    if (row.name == name) return ByPlace(all, ClassOfKind(row.kind), row.place.left, row.place.top);
  return nullptr;
}

}  // namespace kv::wintest
