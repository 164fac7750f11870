// The error list (.err) and warning list (.war) of a run: one line per data
// problem, "code,line,text1,text2,text3", and the counts the pass reports.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "text/LineWriter.h"

namespace kv {

struct DiagnosticLists {
  LineWriter errors;
  LineWriter warnings;
  int64_t errorCount = 0;
  int64_t warningCount = 0;

  // Creates both files empty, named from the output name.
  void Create(const std::string& outputName);
  void Close();
};

// The codes of the lists. Each is an error or a warning for good; the table
// in Diagnostics.cpp says which and what it means (the manual explains each).
// 2008 (a full table of group members) cannot happen: that table grows.
enum class Diagnostic : int {
  EmptyCoordinate = 2001,   // A01 whose X or Y text is empty
  BadBlockType = 2003,      // D00 whose type is not an integer
  EmptyBlock = 2004,        // D99 of a block with no vertex
  UndefinedPoint = 2005,    // B01 naming a point no A01 defined
  NoParcelKey = 2006,       // D99 of a parcel whose key is empty
  Unsupported = 2007,       // a record code the program does not read
  CoordinateDigits = 2009,  // A01 whose coordinates do not survive their re-writing
  BadArc = 2010,            // an arc side whose radius cannot span its chord
  PlusInKey = 2012,         // D99 of a parcel whose key holds "+" (a warning)
  NumberOutOfRange = 2015,  // A01 or B01 point number outside 1 to 999,999
};
struct DiagnosticInfo {
  Diagnostic code;
  bool warning;             // in the warning list, else the error list
  std::string_view meaning;
};
const DiagnosticInfo& InfoOf(Diagnostic code);

// Appends "code,line,t1,t2,t3" to the list the code belongs to and counts it.
void Report(DiagnosticLists& lists, Diagnostic code, int64_t lineNo, std::string_view t1,
            std::string_view t2, std::string_view t3);

}  // namespace kv
