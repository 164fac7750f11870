// cadlink_probe: runs one operation of the CAD link over the real window
// functions, without Kavrel's window, and prints what came of it. With the
// stand-in CAD beside it this tests the link's Win32 side end to end.
//
// Usage: cadlink_probe handoff DXF_PATH [LAYER_NAMES]   (five names, comma-separated)
//        cadlink_probe origin
//        cadlink_probe rotation survey|math
//        cadlink_probe variable NAME
//        cadlink_probe type TEXT        (types TEXT into the CAD as it stands)
//        cadlink_probe find
// Prints "key<TAB>value" lines in UTF-8: the outcome, the messages the link
// showed, the fields it filled, and "clipboard" (whether the text put on the
// clipboard before the operation is there afterwards).
#include <cstdio>
#include <string>
#include <vector>

#include "cadlink/CadLink.h"
#include "platform/CodePage.h"

namespace {

std::string Utf8(const std::string& cp932) {
  std::string out;
  return kv::Cp932ToUtf8(cp932, out) ? out : "<not code page 932>";
}
std::string Cp932(const std::wstring& wide) {
  std::string out;
  return kv::WideToCp932(wide, out) ? out : std::string("<not code page 932>");
}

void Put(const char* key, const std::string& cp932) {
  std::printf("%s\t%s\n", key, Utf8(cp932).c_str());
  std::fflush(stdout);
}

const char* OutcomeName(kv::HandOffOutcome o) {
  switch (o) {
    case kv::HandOffOutcome::NoCad:
      return "NoCad";
    case kv::HandOffOutcome::NotRecognised:
      return "NotRecognised";
    case kv::HandOffOutcome::TooLong:
      return "TooLong";
    case kv::HandOffOutcome::Busy:
      return "Busy";
    case kv::HandOffOutcome::Done:
      return "Done";
  }
  return "?";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Cp932(argv[i]));
  if (args.empty()) {
    std::fprintf(stderr, "usage: cadlink_probe handoff|origin|rotation|variable|type|find ...\n");
    return 2;
  }
  kv::CadLink& link = kv::TheCadLink();
  // Something of the user's on the clipboard, which the link must leave there.
  const std::string mine = "kept by the user";
  link.win->SetClipboardText(mine);

  const std::string& op = args[0];
  if (op == "find") {
    Put("running", kv::IsCadRunning(link) ? "1" : "0");
    Put("process", std::to_string(link.ProcessId));
    Put("unicode", link.win->IsUnicode(link.MainWindow) ? "1" : "0");
    Put("input", kv::ReadInputLine(link));
    Put("history_pane", kv::FindTextHistoryPane(link) ? "1" : "0");
    // The titled windows of the main window, in the order the system lists them.
    std::string panes;
    for (kv::WindowId w : link.win->Descendants(link.MainWindow)) {
      std::string title = link.win->Title(w);
      if (!title.empty()) panes += (panes.empty() ? "" : ",") + title;
    }
    Put("panes", panes);
  } else if (op == "type" && args.size() >= 2) {
    Put("sent", kv::SendCommand(link, args[1]) ? "1" : "0");
  } else if (op == "handoff" && args.size() >= 2) {
    kv::ConversionOptions o;
    o.PointLayer = "FTEN", o.NameLayer = "FTENMEI", o.ParcelLayer = "FUDE", o.LotLayer = "CHIBAN", o.ZLayer = "ZCHI";
    if (args.size() >= 3) {
      std::string names = args[2];
      std::string* fields[] = {&o.PointLayer, &o.NameLayer, &o.ParcelLayer, &o.LotLayer, &o.ZLayer};
      for (std::string* f : fields) {
        size_t comma = names.find(',');
        *f = names.substr(0, comma);
        names = comma == std::string::npos ? "" : names.substr(comma + 1);
      }
    }
    kv::HandOffOutcome r =
        kv::HandOffDrawing(link, o, args[1], [](const std::string& m) { Put("message", m); });
    Put("outcome", OutcomeName(r));
  } else if (op == "origin") {
    std::optional<kv::OriginFields> f = kv::PickOrigin(link);
    Put("outcome", f ? "filled" : "nothing");
    if (f) {
      Put("x", f->x);
      Put("y", f->y);
      Put("z", f->z);
    }
  } else if (op == "rotation" && args.size() >= 2) {
    bool survey = args[1] == "survey";
    kv::RotationResult r = kv::PickRotation(link, [survey] { return survey; });
    const char* kinds[] = {"nothing", "angle", "not_a_number"};
    Put("outcome", kinds[static_cast<int>(r.kind)]);
    Put("text", r.text);
  } else if (op == "variable" && args.size() >= 2) {
    // As the origin pick does, the CAD is found first: the query takes the
    // payload form from the main window remembered before it.
    kv::BringCadToFront(link);
    try {
      Put("value", kv::GetCadVariable(link, args[1]));
    } catch (const kv::CadActionEnded&) {
      Put("value", "<clipboard failed>");
    }
  } else {
    std::fprintf(stderr, "cadlink_probe: unknown operation\n");
    return 2;
  }
  std::string now;
  bool read = link.win->ClipboardText(now);
  Put("clipboard", read && now == mine ? "kept" : "lost: " + now);
  return 0;
}
