// Helpers of the entity writer tests: a DrawTarget over three sinks in memory
// whose bytes can be read back, and DXF lines joined with CR LF.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "TestFiles.h"
#include "dxf/DxfLines.h"

namespace kvtest {

// Lines joined and each ended with CR LF, as the writers put them.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view l : lines) {
    s.append(l);
    s.append("\r\n");
  }
  return s;
}

// A test name made of the letters and digits of a case's description.
inline std::string TestName(std::string_view description) {
  std::string n;
  bool gap = false;
  for (char c : description) {
    bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!keep) {
      gap = !n.empty();
      continue;
    }
    if (gap) n += '_';
    gap = false;
    n += c;
  }
  return n;
}

// The body and the two group record files one writer call fills, collected
// in memory. Set `options` before writing; Finish() takes their bytes.
struct CapturedDrawing {
  kv::ConversionOptions options;
  kv::HandleCounter handles;
  kv::LineWriter body{kv::LineWriter::InMemory{}};
  kv::LineWriter groups1{kv::LineWriter::InMemory{}};
  kv::LineWriter groups2{kv::LineWriter::InMemory{}};
  kv::DrawTarget target{options, handles, body, groups1, groups2};
  std::string bodyText, groups1Text, groups2Text;

  void Finish() {
    bodyText = body.Buffer();
    groups1Text = groups1.Buffer();
    groups2Text = groups2.Buffer();
  }
};

}  // namespace kvtest
