// The structural check of what a run writes, independent of the writers: a
// drawing read back as group code/value pairs, and the error and warning lists.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kvcheck {

// One thing wrong, with its class (a stable short name, below) and where.
struct Problem {
  std::string kind;
  std::string detail;
};

// Classes of drawing problems:
//   lines                 not CR LF lines of group code / value pairs
//   number                a numeric group code whose value is no number
//                         (or a "-0" of our own writing)
//   sections              sections missing, out of order or unclosed; no EOF,
//                         or anything after it
//   entity                an unknown entity, or one with codes it cannot hold
//   polyline-interrupted  POLYLINE ... VERTEX* ... SEQEND broken by another
//                         entity, or LWPOLYLINE vertex pairs spilled into the
//                         entity after it
//   lwpolyline-count      an LWPOLYLINE " 90" that is not its number of vertices
//   handle                a handle missing (release 2000 drawings), empty, not
//                         hexadecimal, zero, over 16 digits, or used twice
//   handseed              "$HANDSEED" not above every handle
//   pointer               a 330/340/350/360 that names no handle of the drawing
//                         (the SEQEND owner "31" is the drawing's fixed text and
//                         is not checked)
//   group-member          a GROUP member that is not an entity
//   group-dictionary      the group dictionary and the GROUP objects disagree
//   group-name            a group name that is empty or used twice
//   dictionary            a name used twice in any other dictionary
std::vector<Problem> CheckDrawing(std::string_view dxf);

// Every line of an error list (.err) or warning list (.war): CR LF, a code the
// list can hold, a line number (decimal, no leading zero, not 0), then ','.
// Class "list".
enum class ListKind { Errors, Warnings };
std::vector<Problem> CheckList(std::string_view text, ListKind kind);

// The problems as text, one per line ("kind: detail"); empty when none.
std::string Describe(const std::vector<Problem>& problems);

}  // namespace kvcheck
