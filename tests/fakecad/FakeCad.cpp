// The stand-in CAD: a Win32 program that answers Kavrel's CAD link as a CAD
// does. Its main window and text window carry titles and classes the link's
// rules accept; a docked command line has an input pane (the prompt "コマンド: "
// while idle) and an output pane; the text window has a history pane and puts
// the history on the clipboard for WM_COMMAND 32781. Typed input arrives by
// WM_COPYDATA (dwData 1) and runs a small command interpreter: -LAYER (? * and
// N, C T colours), _filedia, -INSERT (reads the DXF file and counts its
// entities per layer), _zoom _e, ID and DIST (a scripted pick after a delay),
// 'SETVAR (a value prompt, or name = value (読み込み専用)), ACADVER, LINE (a
// command that takes every input as a point until ^C), ^C.
//
// Usage: fakecad [--product autocad|draftsight] [--ansi] [--log FILE]
//                [--lastpoint X,Y,Z] [--dist-angle A] [--pick-delay MS]
//                [--cancel-picks] [--blank-input] [--layers A,B,...]
//                [--old-listing A,B,...] [--input-first] [--late MS]
//                [--exit-after MS]
//   --ansi          the main window is not a Unicode window (payloads in code page 932)
//   --blank-input   the input pane shows nothing (a CAD the link cannot read)
//   --layers        layers the drawing has besides "0"
//   --old-listing   the history starts with an old layer listing of these
//                   names (layers the drawing had once and has no more)
//   --input-first   the command line lists its input pane before its output
//                   pane (by default the output pane comes first, as in a CAD)
//   --late          typed input is handled MS milliseconds after the posted
//                   WM_NULL that follows it, not while the WM_COPYDATA is sent
// The log (UTF-8, one line each) holds every payload received and every
// effect of a command; "ACP n" (the ANSI code page) and "READY" when the
// windows exist.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "../wine/WinTestUtil.h"

namespace {

// ---- options and log ------------------------------------------------------

struct Options {
  bool draftSight = false;
  bool ansi = false;
  // Once its timer fires, each ID or DIST pick ends as if cancelled.
  bool cancelPicks = false;
  bool blankInput = false;
  std::wstring log;
  // X,Y,Z that the ID pick reports.
  std::wstring lastPoint = L"12.345,67.89,0.0";
  std::wstring distAngle = L"30";
  // Milliseconds between an ID or DIST prompt and the pick that answers it.
  int pickDelayMs = 500;
  // 0 keeps the program running until its window is closed.
  int exitAfterMs = 0;
  int lateMs = -1;  // < 0: typed input is handled while it is sent
  bool inputFirst = false;
  std::vector<std::wstring> layers, oldListing;
};
Options opt;
// Null without --log, or when the file cannot be opened; Log then writes nothing.
FILE* logFile = nullptr;

using kv::wintest::Utf8;

// The first call sizes the result and the second fills it. An empty input returns at once, since a
// length of 0 is not accepted.
std::wstring FromCp932(const char* p, size_t n) {
  if (n == 0) return {};
  int m = MultiByteToWideChar(932, 0, p, static_cast<int>(n), nullptr, 0);
  std::wstring w(static_cast<size_t>(m), L'\0');
  MultiByteToWideChar(932, 0, p, static_cast<int>(n), w.data(), m);
  return w;
}

// One UTF-8 line per call, flushed each time so that a reader of the log sees every line as soon
// as it is written.
void Log(const std::wstring& line) {
  if (!logFile) return;
  std::fputs(Utf8(line).c_str(), logFile);
  std::fputc('\n', logFile);
  std::fflush(logFile);
}

// Control characters shown as ^C, <CR>, <LF>.
std::wstring Visible(const std::wstring& s) {
  // Other control characters become two hex digits in angle brackets: a tab gives <09>.
  std::wstring out;
  for (wchar_t c : s) {
    if (c == 3) {
      out += L"^C";
    } else if (c == L'\r') {
      out += L"<CR>";
    } else if (c == L'\n') {
      out += L"<LF>";
    } else if (c < 32) {
      wchar_t buf[8];
      std::swprintf(buf, 8, L"<%02X>", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Only ASCII letters change; every other character, Japanese text included, stays as it is.
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return s;
}

std::vector<std::wstring> SplitCommas(const std::wstring& s) {
  // Every comma splits, so empty fields are kept: "a,,b" gives three items and "" gives one empty
  // item.
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(L',', start);
    out.push_back(s.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) return out;
    start = comma + 1;
  }
}

// ---- the DXF reader of -INSERT -------------------------------------------

struct DxfCount {
  std::map<std::wstring, int> perLayer;  // top-level entities of the ENTITIES section
  int total = 0;
  std::wstring error;  // empty when the drawing was read
};

// Reads the whole file, splits it into pairs of group code and value lines, and counts the
// entities per layer. It stops at the first structural error with r.error set, keeping the counts
// gathered so far.
DxfCount ReadDxf(const std::wstring& path) {
  DxfCount r;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) {
    r.error = L"cannot open " + path;
    return r;
  }
  std::string data;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
  std::fclose(f);

  // Lines, CR LF or LF.
  std::vector<std::string> lines;
  for (size_t i = 0; i < data.size();) {
    size_t nl = data.find('\n', i);
    std::string line = data.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
    // The trailing CR is removed, so CR LF and LF files read alike. A final newline adds no empty
    // line, since the loop ends with i at the data's size.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    i = nl + 1;
  }
  // The lines must come in pairs: a file of 5 lines is refused before any pair is parsed.
  if (lines.size() % 2 != 0) {
    r.error = L"odd number of lines: " + std::to_wstring(lines.size());
    return r;
  }
  bool inEntities = false, sawEntities = false, sawEof = false, inEntity = false;
  std::string section, entityLayer;
  bool expectSectionName = false;
  // Counts the entity begun by the last code 0 under the layer of its last code 8, or under an
  // empty name if it had none.
  auto closeEntity = [&] {
    if (inEntity) {
      ++r.perLayer[FromCp932(entityLayer.data(), entityLayer.size())];
      ++r.total;
    }
    inEntity = false;
  };
  for (size_t i = 0; i < lines.size(); i += 2) {
    const std::string& codeText = lines[i];
    const std::string& value = lines[i + 1];
    char* end = nullptr;
    long code = std::strtol(codeText.c_str(), &end, 10);
    bool blanksOnly = true;
    // Only blanks may follow the number: "  0" and "8 " are codes, "8x" is not.
    for (const char* p = end; p && *p; ++p) blanksOnly = blanksOnly && *p == ' ';
    if (codeText.empty() || end == codeText.c_str() || !blanksOnly) {
      r.error = L"line " + std::to_wstring(i + 1) + L": not a group code: " + FromCp932(codeText.data(), codeText.size());
      return r;
    }
    if (sawEof) {
      r.error = L"data after EOF";
      return r;
    }
    // The pair after 0/SECTION must be 2/<name>. A name of ENTITIES turns counting on.
    if (expectSectionName) {
      if (code != 2) {
        r.error = L"line " + std::to_wstring(i + 1) + L": SECTION without a name";
        return r;
      }
      section = value;
      inEntities = section == "ENTITIES";
      sawEntities = sawEntities || inEntities;
      expectSectionName = false;
      continue;
    }
    if (code == 0) {
      // Any code 0 ends the entity before it, so an entity's layer is its last code 8 before the
      // next 0.
      if (inEntities) closeEntity();
      if (value == "SECTION") {
        if (!section.empty()) {
          r.error = L"SECTION inside section " + FromCp932(section.data(), section.size());
          return r;
        }
        expectSectionName = true;
      } else if (value == "ENDSEC") {
        if (section.empty()) {
          r.error = L"ENDSEC outside a section";
          return r;
        }
        section.clear();
        inEntities = false;
      } else if (value == "EOF") {
        if (!section.empty()) {
          r.error = L"EOF inside section " + FromCp932(section.data(), section.size());
          return r;
        }
        sawEof = true;
      } else if (inEntities && value != "VERTEX" && value != "SEQEND") {
        inEntity = true;
        entityLayer.clear();
      } else if (section.empty()) {
        // i + 2 is the 1-based line number of the value, one after its code.
        r.error = L"line " + std::to_wstring(i + 2) + L": " + FromCp932(value.data(), value.size()) + L" outside a section";
        return r;
      }
    } else if (code == 8 && inEntity) {
      // Trailing blanks of the layer name are dropped before the entity is counted.
      entityLayer = value;
      while (!entityLayer.empty() && entityLayer.back() == ' ') entityLayer.pop_back();
    }
  }
  if (!sawEof) {
    r.error = L"no EOF";
  } else if (!sawEntities) {
    r.error = L"no ENTITIES section";
  }
  return r;
}

// ---- the CAD's state ------------------------------------------------------

enum class State {
  // Idle shows the idle prompt. Each other state stands for the prompt on show and decides, in
  // Submit, what the next input means.
  Idle,
  LayerOption,
  LayerListNames,
  LayerNewName,
  LayerColour,
  LayerTrueColour,
  LayerColourNames,
  FiledialogValue,
  InsertName,
  InsertPoint,
  InsertScale,
  InsertRotation,
  InsertBase,
  ZoomOption,
  IdPick,
  DistPick,
  LineNext,
  SetvarName,
  SetvarValue,
};

struct Layer {
  std::wstring name, colour;
};

struct Cad {
  // PaneProc tells the panes apart by comparing a window with input, output and history.
  HWND main = nullptr, commandBar = nullptr, input = nullptr, output = nullptr, text = nullptr, history = nullptr;
  State state = State::Idle;
  std::wstring prompt;  // of the current state; the idle prompt while idle
  std::wstring typed;   // the input so far
  // True after an odd number of double quotes has been typed, so a blank inside quotes is part of
  // the input, not its end.
  bool inQuote = false;
  // Every line as it was added; the history pane shows all of them, the output pane only the last
  // three.
  std::vector<std::wstring> lines;  // the history
  std::vector<Layer> layers;
  std::wstring pendingColour, insertPath, insertScale = L"1", insertRotation = L"0", insertBase = L"0,0";
  DxfCount insertCount;
  std::wstring lastPoint;
  std::wstring setvarName;
  int filedia = 1;
  std::vector<std::wstring> inserted;  // what the drawing window shows
  std::vector<std::wstring> pending;   // typed input waiting for the nudge (--late)
};
Cad cad;

const wchar_t kIdlePrompt[] = L"コマンド: ";
const UINT_PTR kPickTimer = 1, kExitTimer = 2, kLateTimer = 3;
const UINT kCopyHistory = 32781;

// With --blank-input the pane shows nothing, not even the prompt.
std::wstring InputText() { return opt.blankInput ? std::wstring() : cad.prompt + cad.typed; }

std::wstring HistoryText() {
  std::wstring all;
  for (const std::wstring& l : cad.lines) all += l + L"\r\n";
  return all;
}

std::wstring OutputText() {
  std::wstring tail;
  size_t from = cad.lines.size() > 3 ? cad.lines.size() - 3 : 0;
  for (size_t i = from; i < cad.lines.size(); ++i) tail += cad.lines[i] + L"\r\n";
  return tail;
}

void Repaint() {
  // Every window that shows part of cad is invalidated, and its WM_PAINT redraws it from cad.
  for (HWND h : {cad.main, cad.input, cad.output, cad.history}) {
    if (h) InvalidateRect(h, nullptr, TRUE);
  }
}

void AddLine(const std::wstring& line) {
  cad.lines.push_back(line);
  Repaint();
}

void Prompt(State s, const std::wstring& prompt) {
  cad.state = s;
  cad.prompt = prompt;
  Repaint();
}

void ToIdle() {
  // The pick timer is killed on every return to idle, so a pick that was cancelled or typed is not
  // answered again later.
  KillTimer(cad.main, kPickTimer);
  Prompt(State::Idle, kIdlePrompt);
}

Layer* FindLayer(const std::wstring& name) {
  for (Layer& l : cad.layers) {
    // Names compare ignoring ASCII case, so "fude" finds "FUDE".
    if (Upper(l.name) == Upper(name)) return &l;
  }
  return nullptr;
}

void Cancel() {
  // Only a command in progress leaves a cancel line in the history; at idle, ^C just clears the
  // typed text.
  if (cad.state != State::Idle) {
    AddLine(cad.prompt + cad.typed + L"*キャンセル*");
    Log(L"CANCEL");
  }
  cad.typed.clear();
  cad.inQuote = false;
  ToIdle();
}

void LayerPrompt() { Prompt(State::LayerOption, L"オプションを入力 [?/新規作成(N)/色(C)]: "); }
void InsertPointPrompt() { Prompt(State::InsertPoint, L"挿入位置を指定 または [基点(B)/尺度(S)/回転(R)]: "); }

void StartPick(State s, const std::wstring& prompt) {
  // The pick arrives by timer after opt.pickDelayMs, as a user's click would, while the prompt is
  // on show.
  Prompt(s, prompt);
  SetTimer(cad.main, kPickTimer, static_cast<UINT>(opt.pickDelayMs), nullptr);
}

// The user's pick, simulated when the timer fires.
void FinishPick() {
  KillTimer(cad.main, kPickTimer);
  // With --cancel-picks the pick ends as ^C would: a cancel line and no point.
  if (opt.cancelPicks) {
    Cancel();
    return;
  }
  if (cad.state == State::IdPick) {
    std::vector<std::wstring> xyz = SplitCommas(opt.lastPoint);
    // A short --lastpoint is padded: "1,2" reports an empty Z. A longer one loses its extra parts.
    xyz.resize(3);
    AddLine(cad.prompt + L" X = " + xyz[0] + L"     Y = " + xyz[1] + L"     Z = " + xyz[2]);
    cad.lastPoint = opt.lastPoint;
    Log(L"ID " + opt.lastPoint);
  } else if (cad.state == State::DistPick) {
    AddLine(cad.prompt + L"2 点目を指定:");
    AddLine(L"距離 = 10.0000、  XY 平面の角度 = " + opt.distAngle + L"、  XY 平面からの角度 = 0");
    AddLine(L"デルタ X = 8.6603、デルタ Y = 5.0000、デルタ Z = 0.0000");
    // DIST sets the last point to the fixed delta it reports, whatever the angle.
    cad.lastPoint = L"8.6603,5.0000,0.0000";
    Log(L"DIST " + opt.distAngle);
  }
  ToIdle();
}

void RunCommand(const std::wstring& name) {
  std::wstring n = Upper(name);
  if (n.empty()) return;  // an empty input at the prompt does nothing here
  // Names match ignoring ASCII case; most commands are also accepted with a leading underscore.
  if (n == L"-LAYER" || n == L"_-LAYER") {
    LayerPrompt();
  } else if (n == L"_FILEDIA" || n == L"FILEDIA") {
    Prompt(State::FiledialogValue, L"FILEDIA の新しい値 <" + std::to_wstring(cad.filedia) + L">: ");
  } else if (n == L"-INSERT" || n == L"_-INSERT") {
    // Scale, rotation and base go back to their defaults for each -INSERT, so options typed for
    // one insert do not carry over to the next.
    cad.insertScale = L"1", cad.insertRotation = L"0", cad.insertBase = L"0,0";
    Prompt(State::InsertName, L"ブロック名またはファイル名を入力: ");
  } else if (n == L"_ZOOM" || n == L"ZOOM") {
    Prompt(State::ZoomOption, L"オプションを入力 [オブジェクト範囲(E)/全体(A)]: ");
  } else if (n == L"ID" || n == L"_ID") {
    StartPick(State::IdPick, L"点を指定: ");
  } else if (n == L"DIST" || n == L"_DIST") {
    StartPick(State::DistPick, L"1 点目を指定: ");
  } else if (n == L"'SETVAR" || n == L"SETVAR") {
    Prompt(State::SetvarName, L"変数名を入力: ");
  } else if (n == L"LINE" || n == L"_LINE") {
    Log(L"LINE");
    Prompt(State::LineNext, L"次の点を指定 または [元に戻す(U)]: ");
  } else if (n == L"ACADVER") {
    // Answered at once in the history, with no prompt.
    AddLine(L"ACADVER = \"stand-in\" (読み込み専用)");
  } else {
    AddLine(L"不明なコマンド \"" + name + L"\"");
  }
}

// One input, ended by CR, LF or a blank.
void Submit(const std::wstring& token) {
  // At idle the input is a command name; an empty input adds no history line.
  if (cad.state == State::Idle) {
    if (!token.empty()) AddLine(kIdlePrompt + token);
    RunCommand(token);
    return;
  }
  // Any other state first echoes its prompt and the input into the history. It then acts on the
  // upper-cased t, keeping the raw token where names, paths and values matter.
  AddLine(cad.prompt + token);
  std::wstring t = Upper(token);
  switch (cad.state) {
    case State::Idle:
      break;
    case State::LayerOption:
      // An empty answer ends -LAYER; every other valid answer returns to this option prompt.
      if (t.empty()) {
        ToIdle();
      } else if (t == L"?") {
        Prompt(State::LayerListNames, L"一覧表示する画層名 <*>: ");
      } else if (t == L"N" || t == L"_N") {
        Prompt(State::LayerNewName, L"新しい画層名: ");
      } else if (t == L"C" || t == L"_C") {
        Prompt(State::LayerColour, L"色を入力 または [トゥルーカラー(T)]: ");
      } else {
        AddLine(L"無効なオプションです。");
      }
      break;
    case State::LayerListNames:
      AddLine(L"画層の一覧:");
      // Every layer is listed, whatever name pattern was typed, and then the option prompt comes
      // back.
      for (const Layer& l : cad.layers) AddLine(L"\"" + l.name + L"\"    オン    色 " + l.colour);
      Log(L"LAYER-LIST " + std::to_wstring(cad.layers.size()));
      LayerPrompt();
      break;
    case State::LayerNewName:
      // The names are comma-separated. An empty name, or one already there (ignoring case), is
      // skipped.
      for (const std::wstring& name : SplitCommas(token)) {
        if (name.empty() || FindLayer(name)) continue;
        cad.layers.push_back({name, L"7"});
        Log(L"LAYER-NEW " + name);
      }
      LayerPrompt();
      break;
    case State::LayerColour:
      if (t == L"T" || t == L"_T") {
        Prompt(State::LayerTrueColour, L"トゥルーカラー (赤,緑,青): ");
      } else {
        AddLine(L"無効な色です。");
        LayerPrompt();
      }
      break;
    case State::LayerTrueColour: {
      std::vector<std::wstring> rgb = SplitCommas(token);
      bool ok = rgb.size() == 3;
      // Three decimal parts, each at most 255: "255,0,10" passes, while "256,0,0", "1,2" and
      // "-1,0,0" do not. stoi runs only after the digit check has passed.
      for (const std::wstring& c : rgb) ok = ok && !c.empty() && c.find_first_not_of(L"0123456789") == std::wstring::npos && std::stoi(c) <= 255;
      if (!ok) {
        AddLine(L"無効な色です。");
        LayerPrompt();
        break;
      }
      // The raw token is kept as the colour and is shown later in listings and in the main window.
      cad.pendingColour = token;
      Prompt(State::LayerColourNames, L"色を設定する画層名: ");
      break;
    }
    case State::LayerColourNames:
      for (const std::wstring& name : SplitCommas(token)) {
        if (Layer* l = FindLayer(name)) {
          l->colour = cad.pendingColour;
          Log(L"LAYER-COLOUR " + l->name + L" " + l->colour);
        } else {
          // An unknown name is reported, and the other names in the list are still coloured.
          AddLine(L"画層 \"" + name + L"\" が見つかりません。");
        }
      }
      LayerPrompt();
      break;
    case State::FiledialogValue:
      // Only 0 or 1 is taken. Anything else leaves filedia as it was, and the command ends in
      // every case.
      if (t == L"0" || t == L"1") {
        cad.filedia = t == L"1";
        Log(L"FILEDIA " + t);
      } else if (!t.empty()) {
        AddLine(L"0 または 1 を入力してください。");
      }
      ToIdle();
      break;
    case State::InsertName: {
      std::wstring path = token;
      // A path in double quotes, as typed when it contains blanks, loses the quotes before it is
      // read.
      if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
      cad.insertPath = path;
      // The DXF is read at the name prompt, so a bad file fails there and never reaches the point
      // prompt.
      cad.insertCount = ReadDxf(path);
      if (!cad.insertCount.error.empty()) {
        AddLine(L"*無効* 図面を読めません: " + cad.insertCount.error);
        Log(L"INSERT-FAILED " + path + L": " + cad.insertCount.error);
        ToIdle();
        break;
      }
      InsertPointPrompt();
      break;
    }
    case State::InsertPoint:
      if (t == L"S") {
        Prompt(State::InsertScale, L"尺度を指定 <1>: ");
      } else if (t == L"R") {
        Prompt(State::InsertRotation, L"回転角度を指定 <0>: ");
      } else if (t == L"B") {
        Prompt(State::InsertBase, L"基点を指定: ");
      } else if (SplitCommas(t).size() >= 2) {
        // The insert is only logged and listed; its per-layer counts come from the read at the
        // name prompt.
        Log(L"INSERT " + cad.insertPath + L" scale=" + cad.insertScale + L" rotation=" + cad.insertRotation +
            L" base=" + cad.insertBase + L" at=" + token + L" entities=" + std::to_wstring(cad.insertCount.total));
        for (const auto& [layer, count] : cad.insertCount.perLayer) {
          Log(L"INSERT-LAYER " + layer + L" " + std::to_wstring(count));
        }
        cad.inserted.push_back(cad.insertPath + L": " + std::to_wstring(cad.insertCount.total));
        ToIdle();
      } else {
        AddLine(L"点または オプションを入力してください。");
      }
      break;
    case State::InsertScale:
      // Scale, rotation and base are taken as typed, unchecked, and the point prompt comes back.
      cad.insertScale = token;
      InsertPointPrompt();
      break;
    case State::InsertRotation:
      cad.insertRotation = token;
      InsertPointPrompt();
      break;
    case State::InsertBase:
      cad.insertBase = token;
      InsertPointPrompt();
      break;
    case State::ZoomOption:
      // Any answer ends the zoom and is logged upper-cased.
      Log(L"ZOOM " + t);
      ToIdle();
      break;
    case State::IdPick:
    case State::DistPick:
      // A typed point stands for the pick.
      FinishPick();
      break;
    case State::LineNext:
      // Whatever is typed is the next point, until ^C.
      Log(L"LINE-INPUT " + token);
      break;
    case State::SetvarName:
      // The name is kept upper-cased. Only LASTPOINT goes on to ask for a value.
      cad.setvarName = t;
      if (t == L"LASTPOINT") {
        Log(L"SETVAR LASTPOINT");
        Prompt(State::SetvarValue, L"LASTPOINT の新しい値 <" + cad.lastPoint + L">: ");
      } else if (t == L"DWGNAME") {
        Log(L"SETVAR DWGNAME");
        AddLine(L"DWGNAME = \"Drawing1.dwg\" (読み込み専用)");
        ToIdle();
      } else {
        AddLine(L"変数名が不明です。");
        ToIdle();
      }
      break;
    case State::SetvarValue:
      // An empty answer keeps the current last point.
      if (!token.empty()) cad.lastPoint = token;
      ToIdle();
      break;
  }
}

void Type(wchar_t c) {
  // Code 3 (^C) cancels whatever is in progress, typed text included.
  if (c == 3) {
    Cancel();
    return;
  }
  // A quote toggles the quoted state and is itself kept in the typed text.
  if (c == L'"') cad.inQuote = !cad.inQuote;
  // CR, LF or a blank outside quotes ends the input. The typed text is swapped out before Submit,
  // so the next input starts empty even when Submit prompts again.
  if (c == L'\r' || c == L'\n' || (c == L' ' && !cad.inQuote)) {
    std::wstring token;
    token.swap(cad.typed);
    cad.inQuote = false;
    Submit(token);
    return;
  }
  cad.typed += c;
  Repaint();
}

void ReceiveCopyData(HWND hwnd, const COPYDATASTRUCT* cds) {
  // The payload's form follows the window itself: UTF-16 for a Unicode window, code page 932 bytes
  // for one created by the ANSI functions.
  bool unicode = IsWindowUnicode(hwnd);
  const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
  std::wstring hex;
  for (DWORD i = 0; i < cds->cbData; ++i) {
    wchar_t b[4];
    std::swprintf(b, 4, L"%02X", bytes[i]);
    hex += b;
  }
  std::wstring text;
  if (unicode) {
    // cbData / 2 characters, so an odd last byte is dropped.
    text.assign(reinterpret_cast<const wchar_t*>(bytes), cds->cbData / 2);
  } else {
    text = FromCp932(reinterpret_cast<const char*>(bytes), cds->cbData);
  }
  // The text stops at the first NUL, so a terminator sent with the payload is never typed.
  if (size_t z = text.find(L'\0'); z != std::wstring::npos) text.resize(z);
  Log(L"COPYDATA dwData=" + std::to_wstring(cds->dwData) + L" cbData=" + std::to_wstring(cds->cbData) +
      L" unicode=" + (unicode ? L"1" : L"0") + L" text=" + Visible(text) + L" bytes=" + hex);
  // Every payload is logged, but only one with dwData 1 is typed.
  if (cds->dwData != 1) return;
  // With --late the text waits for the WM_NULL nudge instead of being typed while the WM_COPYDATA
  // is still being sent.
  if (opt.lateMs >= 0) {
    cad.pending.push_back(text);
    return;
  }
  for (wchar_t c : text) Type(c);
}

// The typed input that waited for the nudge (--late), in the order it came.
void HandlePending() {
  // The late timer is killed first, so a timer already set does not run this a second time.
  KillTimer(cad.main, kLateTimer);
  std::vector<std::wstring> pending;
  // Swapped out, so cad.pending is empty before any of its text is typed.
  pending.swap(cad.pending);
  if (pending.empty()) return;
  Log(L"HANDLED-LATE " + std::to_wstring(pending.size()));
  for (const std::wstring& text : pending) {
    for (wchar_t c : text) Type(c);
  }
}

void CopyHistoryToClipboard(HWND owner) {
  std::wstring all = HistoryText();
  // A failed open is logged, and the clipboard stays as it was.
  if (!OpenClipboard(owner)) {
    Log(L"CLIPBOARD-FAILED");
    return;
  }
  EmptyClipboard();
  // The size includes the terminating NUL that CF_UNICODETEXT needs.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (all.size() + 1) * sizeof(wchar_t));
  if (g) {
    std::memcpy(GlobalLock(g), all.c_str(), (all.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(g);
    // The system owns the memory once SetClipboardData succeeds; it is freed here only when that
    // call fails.
    if (!SetClipboardData(CF_UNICODETEXT, g)) GlobalFree(g);
  }
  CloseClipboard();
  Log(L"COPY-HISTORY " + std::to_wstring(cad.lines.size()));
}

// ---- windows --------------------------------------------------------------

std::wstring PaneText(HWND h) {
  // Panes are told apart by handle; any other window of this class has no content.
  if (h == cad.input) return InputText();
  if (h == cad.output) return OutputText();
  if (h == cad.history) return HistoryText();
  return {};
}

void PaintText(HWND h, const std::wstring& text, UINT format) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  InflateRect(&r, -4, -2);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  EndPaint(h, &ps);
}

// The panes answer WM_GETTEXT with their content, not with their titles
// ("Headlands", "MountTam", ...), which other programs read as the title.
LRESULT CALLBACK PaneProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(PaneText(h).size());
    case WM_GETTEXT: {
      std::wstring t = PaneText(h);
      // A zero-size buffer gets nothing. Otherwise the text is cut to wp - 1 characters plus a
      // NUL: wp 5 with "コマンド: " gives "コマンド".
      if (wp == 0) return 0;
      size_t n = std::min(t.size(), static_cast<size_t>(wp) - 1);
      std::wmemcpy(reinterpret_cast<wchar_t*>(lp), t.c_str(), n);
      reinterpret_cast<wchar_t*>(lp)[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    // The input pane is drawn as one vertically centred line; the output and history panes wrap.
    case WM_PAINT:
      // The history shows its end.
      PaintText(h, PaneText(h), h == cad.input ? DT_SINGLELINE | DT_VCENTER : DT_BOTTOM | DT_WORDBREAK);
      return 0;
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK BarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) {
    // The output pane takes all but the bottom 24 pixels, where the input pane sits.
    int w = LOWORD(lp), ht = HIWORD(lp);
    MoveWindow(cad.output, 0, 0, w, ht - 24, TRUE);
    MoveWindow(cad.input, 0, ht - 24, w, 24, TRUE);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Shared by the Unicode and ANSI main window procedures. When handled comes back false, the caller
// passes the message to its own DefWindowProc.
LRESULT MainCommon(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  handled = true;
  switch (msg) {
    case WM_COPYDATA:
      ReceiveCopyData(h, reinterpret_cast<const COPYDATASTRUCT*>(lp));
      // TRUE tells the sender that the data was taken.
      return TRUE;
    case WM_SIZE: {
      int w = LOWORD(lp), ht = HIWORD(lp);
      // The command bar is docked as the bottom 100 pixels of the main window.
      if (cad.commandBar) MoveWindow(cad.commandBar, 0, ht - 100, w, 100, TRUE);
      return 0;
    }
    case WM_NULL:
      // The nudge that follows typed input.
      if (!cad.pending.empty()) {
        // --late 0 types at the nudge itself; a positive value waits that many milliseconds more.
        if (opt.lateMs == 0) {
          HandlePending();
        } else {
          SetTimer(h, kLateTimer, static_cast<UINT>(opt.lateMs), nullptr);
        }
      }
      return 0;
    case WM_TIMER:
      // One handler serves the three timers, told apart by id.
      if (wp == kLateTimer) HandlePending();
      if (wp == kPickTimer) FinishPick();
      if (wp == kExitTimer) {
        Log(L"EXIT-AFTER");
        // Destroying the main window leads to WM_DESTROY, whose PostQuitMessage ends the message
        // loop.
        DestroyWindow(h);
      }
      return 0;
    case WM_PAINT: {
      // The main window lists the layers and the inserted drawings, so the effect of the commands
      // can be seen.
      std::wstring s = L"画層:\r\n";
      for (const Layer& l : cad.layers) s += L"  " + l.name + L"  (" + l.colour + L")\r\n";
      s += L"挿入した図面:\r\n";
      for (const std::wstring& i : cad.inserted) s += L"  " + i + L"\r\n";
      PaintText(h, s, DT_LEFT | DT_TOP);
      return 0;
    }
    case WM_DESTROY:
      Log(L"CLOSED");
      PostQuitMessage(0);
      return 0;
    default:
      handled = false;
      return 0;
  }
}

LRESULT CALLBACK MainProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  bool handled;
  LRESULT r = MainCommon(h, msg, wp, lp, handled);
  return handled ? r : DefWindowProcW(h, msg, wp, lp);
}

// Same as MainProcW, but unhandled messages go to DefWindowProcA, the default procedure for the
// ANSI window.
LRESULT CALLBACK MainProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  bool handled;
  LRESULT r = MainCommon(h, msg, wp, lp, handled);
  return handled ? r : DefWindowProcA(h, msg, wp, lp);
}

LRESULT CALLBACK TextProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Only the copy command is answered here; other WM_COMMANDs reach the default procedure.
      if (LOWORD(wp) == kCopyHistory) {
        CopyHistoryToClipboard(h);
        return 0;
      }
      break;
    case WM_SIZE:
      // The history pane fills the text window.
      MoveWindow(cad.history, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_CLOSE:
      ShowWindow(h, SW_HIDE);  // as a CAD's text window: hidden, not destroyed
      return 0;
    default:
      break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

void RegisterW(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = name;
  // The result is not checked; a class that failed to register shows up as a failed
  // CreateWindowExW below.
  RegisterClassW(&wc);
}

bool CreateWindows() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // opt.draftSight chooses each class and title; the ANSI branch needs byte-string copies of the
  // same names.
  const wchar_t* mainClassW = opt.draftSight ? L"KvStandInQPopup" : L"Afx:00400000:8:00010003:00000000:00000000";
  const char* mainClassA = opt.draftSight ? "KvStandInQPopup" : "Afx:00400000:8:00010003:00000000:00000000";
  const wchar_t* mainTitleW = opt.draftSight ? L"DraftSight Stand-in - [Drawing1]" : L"AutoCAD Stand-in - [Drawing1.dwg]";
  const char* mainTitleA = opt.draftSight ? "DraftSight Stand-in - [Drawing1]" : "AutoCAD Stand-in - [Drawing1.dwg]";
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (opt.ansi) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainProcA;
    wc.hInstance = inst;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = mainClassA;
    RegisterClassA(&wc);
    cad.main = CreateWindowExA(0, mainClassA, mainTitleA, style, 20, 20, 640, 480, nullptr, nullptr, inst, nullptr);
  } else {
    RegisterW(mainClassW, MainProcW);
    cad.main = CreateWindowExW(0, mainClassW, mainTitleW, style, 20, 20, 640, 480, nullptr, nullptr, inst, nullptr);
  }
  // Without the main window nothing else is created.
  if (!cad.main) return false;

  RegisterW(L"KvStandInCommandBar", BarProc);
  RegisterW(L"KvStandInPane", PaneProc);
  cad.commandBar = CreateWindowExW(0, L"KvStandInCommandBar", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10,
                                   10, cad.main, nullptr, inst, nullptr);
  const wchar_t* inputTitle = opt.draftSight ? L"input" : L"Headlands";
  const wchar_t* outputTitle = opt.draftSight ? L"output" : L"MountTam";
  cad.output = CreateWindowExW(WS_EX_CLIENTEDGE, L"KvStandInPane", outputTitle, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                               cad.commandBar, nullptr, inst, nullptr);
  cad.input = CreateWindowExW(WS_EX_CLIENTEDGE, L"KvStandInPane", inputTitle, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                              cad.commandBar, nullptr, inst, nullptr);
  // The pane on top of the z-order is the first that EnumChildWindows lists.
  SetWindowPos(opt.inputFirst ? cad.input : cad.output, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  const wchar_t* textClass = opt.draftSight ? L"KvStandInTextWindow" : L"Afx:00400000:b:00010003:00000006:00000000";
  const wchar_t* textTitle = opt.draftSight ? L"コマンド ウィンドウ" : L"AutoCAD テキスト ウィンドウ - Drawing1.dwg";
  RegisterW(textClass, TextProc);
  cad.text = CreateWindowExW(0, textClass, textTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 680, 20, 480, 360, nullptr,
                             nullptr, inst, nullptr);
  cad.history = CreateWindowExW(0, L"KvStandInPane", L"MountTam", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, cad.text,
                                nullptr, inst, nullptr);
  if (!cad.commandBar || !cad.input || !cad.output || !cad.text || !cad.history) return false;

  // Shown without activation, so starting the program does not take the focus.
  ShowWindow(cad.main, SW_SHOWNOACTIVATE);
  ShowWindow(cad.text, SW_SHOWNOACTIVATE);
  RECT r;
  GetClientRect(cad.main, &r);
  // WM_SIZE is sent by hand so that the panes are laid out now, at the current client sizes.
  SendMessageW(cad.main, WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
  GetClientRect(cad.text, &r);
  SendMessageW(cad.text, WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
  return true;
}

bool ParseArgs() {
  int argc = 0;
  // Options come from the command line itself; wWinMain's own parameters are unused.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    // An option with nothing after it gets an empty string: "--log" as the last argument gives no
    // log file.
    auto next = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
    if (a == L"--product") {
      std::wstring p = next();
      if (p != L"autocad" && p != L"draftsight") return false;
      opt.draftSight = p == L"draftsight";
    } else if (a == L"--ansi") {
      opt.ansi = true;
    } else if (a == L"--log") {
      opt.log = next();
    } else if (a == L"--lastpoint") {
      opt.lastPoint = next();
    } else if (a == L"--dist-angle") {
      opt.distAngle = next();
    } else if (a == L"--pick-delay") {
      // _wtoi gives 0 for text that is not a number, so a bad --pick-delay sets the shortest delay
      // the timer allows.
      opt.pickDelayMs = _wtoi(next().c_str());
    } else if (a == L"--cancel-picks") {
      opt.cancelPicks = true;
    } else if (a == L"--blank-input") {
      opt.blankInput = true;
    } else if (a == L"--layers") {
      opt.layers = SplitCommas(next());
    } else if (a == L"--old-listing") {
      opt.oldListing = SplitCommas(next());
    } else if (a == L"--input-first") {
      opt.inputFirst = true;
    } else if (a == L"--late") {
      opt.lateMs = _wtoi(next().c_str());
    } else if (a == L"--exit-after") {
      opt.exitAfterMs = _wtoi(next().c_str());
    } else {
      // Any unknown argument fails the whole parse, and wWinMain then shows the usage.
      return false;
    }
  }
  LocalFree(argv);
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (!ParseArgs()) {
    MessageBoxW(nullptr, L"usage: fakecad [--product autocad|draftsight] [--ansi] [--log FILE] ...", L"fakecad", MB_OK);
    return 2;
  }
  // Opened in binary mode, so each log line ends in LF alone.
  if (!opt.log.empty()) logFile = _wfopen(opt.log.c_str(), L"wb");
  // Layer 0 is always there. --layers adds its names with colour 7, skipping empty ones.
  cad.layers.push_back({L"0", L"7"});
  for (const std::wstring& l : opt.layers) {
    if (!l.empty()) cad.layers.push_back({l, L"7"});
  }
  cad.prompt = kIdlePrompt;
  // Put straight into the history before any window exists; nothing is logged for it.
  if (!opt.oldListing.empty()) {
    // What an earlier listing left in the history: layers that are gone since.
    cad.lines.push_back(std::wstring(kIdlePrompt) + L"-LAYER");
    cad.lines.push_back(L"画層の一覧:");
    for (const std::wstring& l : opt.oldListing) cad.lines.push_back(L"\"" + l + L"\"    オン    色 7");
    cad.lines.push_back(L"画層の一覧の終わり");
  }
  if (!CreateWindows()) {
    Log(L"FAILED to create the windows");
    return 1;
  }
  // The exit timer is set on the main window, so it can start only after CreateWindows has
  // succeeded.
  if (opt.exitAfterMs > 0) SetTimer(cad.main, kExitTimer, static_cast<UINT>(opt.exitAfterMs), nullptr);
  Log(L"ACP " + std::to_wstring(GetACP()));
  // READY is logged only once every window exists.
  Log(L"READY");
  MSG msg;
  // GetMessageW returns -1 on an error, which also ends the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (logFile) std::fclose(logFile);
  return 0;
}
