// drive_window: starts Kavrel.exe, finds its window by its caption, checks
// every control against the table of controls (shell/MainWindowControls.h:
// places and captions; controls found by their names there) and their first
// state. "HELP" without a manual says so in a message box. The two file
// dialogs list their type and all files; the drawing name FIRST_OUT chosen
// with "参照" ticks "保存". Then the SIMA file name, "SIMAデータの登録", the
// message boxes answered, "終 了" awaited, and a screenshot of the window as a
// BMP. A second run into SECOND_OUT over a file whose data earns the pass's
// notice; a third, of the first SIMA file into that drawing, is asked about:
// いいえ stops it with "中 止", はい replaces the drawing. Then the window is closed.
//
// Usage: drive_window KAVREL_EXE SIMA_FILE SCREENSHOT_BMP SECOND_SIMA SECOND_OUT FIRST_OUT
// Prints a report, one "key<TAB>value" line each (UTF-8); exit status 0 when
// every check passed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "WindowControls.h"

namespace {

using namespace kv::wintest;

int failures = 0;

// A line break inside a value is written as "\n" (backslash, n).
void Report(const char* key, const std::wstring& value) {
  std::wstring v;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == L'\r' || value[i] == L'\n') {
      if (value[i] == L'\r' && i + 1 < value.size() && value[i + 1] == L'\n') ++i;
      v += L"\\n";
    } else {
      v += value[i];
    }
  }
  std::printf("%s\t%s\n", key, Utf8(v).c_str());
  std::fflush(stdout);
}

void Check(bool ok, const std::wstring& what) {
  if (ok) return;
  ++failures;
  Report("FAIL", what);
}

bool IsChecked(HWND h) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  return r == BST_CHECKED;
}

std::wstring Place(const RECT& p) {
  return std::to_wstring(p.left) + L"," + std::to_wstring(p.top) + L"," + std::to_wstring(p.right) + L"," +
         std::to_wstring(p.bottom);
}

bool SaveBmp(const std::wstring& path, HDC src, int x, int y, int w, int h) {
  HDC mem = CreateCompatibleDC(src);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up, as BMP files store rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, src, x, y, SRCCOPY);
  GdiFlush();
  SelectObject(mem, old);
  DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  DWORD size = stride * static_cast<DWORD>(h);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  bi.bmiHeader.biSizeImage = size;
  bool ok = false;
  if (FILE* f = _wfopen(path.c_str(), L"wb")) {
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, 1, size, f) == size;
    std::fclose(f);
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  return ok;
}

// The visible dialog box of `pid` (a file dialog, a message box) that
// `accept` takes, waited for up to 10 s; null when none came.
template <class Accept>
HWND WaitForDialog(DWORD pid, Accept accept) {
  for (int i = 0; i < 100; ++i) {
    for (HWND d : DialogsOf(pid))
      if (accept(d)) return d;
    Sleep(100);
  }
  return nullptr;
}

// The texts of a combo box of another process's dialog.
std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  DWORD_PTR count = 0;
  SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
  for (DWORD_PTR i = 0; i < count && i < 20; ++i) {
    wchar_t buf[512] = L"";
    DWORD_PTR n = 0;
    SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &n);
    items.emplace_back(buf);
  }
  return items;
}

// A file dialog of Kavrel's: checks its list of types, then types `name` and
// presses OK, or cancels when `name` is empty.
void AnswerFileDialog(DWORD pid, const std::wstring& what, const std::vector<std::wstring>& types,
                      const std::wstring& name) {
  HWND dialog = WaitForDialog(pid, [](HWND d) { return GetDlgItem(d, 0x470) != nullptr; });  // cmb1: the types
  Check(dialog != nullptr, L"no " + what + L" dialog");
  if (!dialog) return;
  const std::vector<std::wstring> shown = ComboItems(GetDlgItem(dialog, 0x470));
  std::wstring list;
  for (const std::wstring& s : shown) list += s + L"; ";
  Report("dialog_types", list);
  Check(shown == types, what + L" dialog lists " + list);
  if (name.empty()) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  HWND edit = GetDlgItem(dialog, 0x480);          // edt1
  if (!edit) edit = GetDlgItem(dialog, 0x47c);    // cmb13
  Check(edit != nullptr, L"no name box in the " + what + L" dialog");
  if (edit) SetText(edit, name);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  for (int i = 0; i < 100 && IsWindow(dialog); ++i) Sleep(100);
  Check(!IsWindow(dialog), what + L" dialog stays open");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: drive_window KAVREL_EXE SIMA_FILE SCREENSHOT_BMP SECOND_SIMA SECOND_OUT FIRST_OUT\n");
    return 2;
  }
  const std::wstring exe = argv[1], sima = argv[2], shot = argv[3], sima2 = argv[4], out2 = argv[5],
                     out1 = argv[6];
  const std::wstring caption = L"SIMAデータをAUTOOCADで展開する";

  // A first start: no settings file.
  Report("settings_folder", ForgetSettings());

  const Started started = StartKavrel(exe, caption);
  const PROCESS_INFORMATION& pi = started.pi;
  HWND form = started.form;
  if (!form) {
    Report("FAIL", started.error);
    return 1;
  }
  Report("window", L"found");

  // The frame: fixed client size, no maximise box, not resizable, centred.
  RECT client, wr, work;
  GetClientRect(form, &client);
  GetWindowRect(form, &wr);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  Report("client", std::to_wstring(client.right) + L"x" + std::to_wstring(client.bottom));
  Check(client.right == 627 && client.bottom == 529, L"client area is not 627 x 529");
  LONG style = GetWindowLongW(form, GWL_STYLE);
  Check(!(style & WS_MAXIMIZEBOX) && !(style & WS_THICKFRAME) && (style & WS_SYSMENU),
        L"frame: a maximise box or a sizing border, or no system menu");
  Check((style & WS_MINIMIZEBOX) != 0, L"frame: no minimise box");
  int dx = (wr.left + wr.right) - (work.left + work.right), dy = (wr.top + wr.bottom) - (work.top + work.bottom);
  Check(dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2, L"the window is not centred");

  std::vector<Child> all = Children(form);
  for (const Child& c : all) Report("control", c.cls + L"\t" + c.text + L"\t" + Place(c.place));

  // Every control of the window's table, and no other, where the table puts
  // it, with its caption. Labels grow to their text; a combo box is as high
  // as its font makes its edit field.
  Check(all.size() == kv::kMainWindowControls.size(),
        std::to_wstring(all.size()) + L" controls, the table has " +
            std::to_wstring(kv::kMainWindowControls.size()));
  std::vector<HWND> placed;
  for (const kv::ControlRow& row : kv::kMainWindowControls) {
    const std::wstring name = FromCp932(row.name);
    const Child* c = ByName(all, row.name);
    if (!c) {
      Check(false, L"no control " + name + L" at its place");
      continue;
    }
    Check(std::find(placed.begin(), placed.end(), c->hwnd) == placed.end(), name + L" shares its place");
    placed.push_back(c->hwnd);
    const RECT& p = c->place;
    const bool label = row.kind == kv::ControlKind::Label, combo = row.kind == kv::ControlKind::ComboBox;
    Check(label ? p.right >= row.place.width && p.bottom >= row.place.height
                : p.right == row.place.width && (combo || p.bottom == row.place.height),
          name + L" lies at " + Place(p));
    if (row.kind != kv::ControlKind::Edit && !combo && row.kind != kv::ControlKind::StatusBar)
      Check(c->text == FromCp932(row.caption), name + L" shows " + c->text);
  }

  const Child* simaName = ByName(all, "simaNameEdit");
  const Child* outName = ByName(all, "outputNameEdit");
  const Child* status = ByName(all, "statusBar");
  const Child* run = ByName(all, "runButton");
  const Child* keep = ByName(all, "useOutputNameCheck");
  if (!simaName || !outName || !status || !run || !keep) {
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }

  // First state.
  auto checked = [&](const char* name) {
    const Child* c = ByName(all, name);
    return c && IsChecked(c->hwnd);
  };
  Check(checked("groupLevel1Check") && !checked("groupLevel2Check"), L"group level boxes");
  Check(checked("lines2DCheck") && checked("surveyAxesRadio") && !checked("useOutputNameCheck"),
        L"2D線, 測量座標系, 保存");
  Check(!checked("showAreaRadio") && !checked("hideAreaRadio"), L"表示 / 非表示 at first start");
  Check(checked("areaUnitCheck"), L"面積値後ろの単位(㎡)付");
  Check(!checked("geoJsonCheck") && !checked("areaCsvCheck"), L"GeoJSON, 面積CSV at first start");
  Check(TextOf(simaName->hwnd).empty() && TextOf(outName->hwnd).empty(), L"name boxes not empty");
  Check(TextOf(status->hwnd).empty(), L"status line not empty at start");
  const Child* pointSize = ByName(all, "pointSizeEdit");
  Check(pointSize && TextOf(pointSize->hwnd) == L"0.5", L"pointSizeEdit does not show 0.5");
  // The position boxes show their first-start items selected, the rounding
  // boxes and the zone box nothing, the scale box its first item.
  const struct {
    const char* name;
    int index;
    const wchar_t* text;
  } combos[] = {{"nameSideCombo", 0, L"上"},       {"nameAlignCombo", 2, L"左下"},
                {"heightSideCombo", 1, L"下"},     {"heightAlignCombo", 4, L"左上"},
                {"coordRoundingCombo", -1, L""},   {"calcRoundingCombo", -1, L""},
                {"areaRoundingCombo", -1, L""},    {"scaleCombo", 0, L"1"},
                {"zoneCombo", -1, L""}};
  for (const auto& c : combos) {
    const Child* box = ByName(all, c.name);
    DWORD_PTR selected = 0;
    if (box) SendMessageTimeoutW(box->hwnd, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selected);
    Check(box && TextOf(box->hwnd) == c.text && static_cast<int>(selected) == c.index,
          FromCp932(c.name) + L" does not show item " + std::to_wstring(c.index) + L" " + c.text);
  }

  // "HELP" with no manual in the current folder nor beside the program: a
  // message box names the files looked for. (With a manual, as installed,
  // drive_help tests it.)
  const std::wstring exeFolder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
  const bool manual = GetFileAttributesW(L"Kavrel.PDF") != INVALID_FILE_ATTRIBUTES ||
                      GetFileAttributesW((exeFolder + L"Kavrel.PDF").c_str()) != INVALID_FILE_ATTRIBUTES;
  const Child* help = ByName(all, "helpButton");
  if (help && !manual) Click(form, help->hwnd);
  HWND helpBox = manual ? nullptr
                        : WaitForDialog(pi.dwProcessId, [](HWND d) { return GetDlgItem(d, 0x470) == nullptr; });
  Check(manual || helpBox != nullptr, L"HELP without a manual shows no message");
  if (helpBox) {
    const std::wstring text = MessageBoxText(helpBox);
    Report("help_message", text);
    Check(text.find(L"Kavrel.PDF が見つかりません") != std::wstring::npos, L"HELP says: " + text);
    PostMessageW(helpBox, WM_COMMAND, IDOK, 0);
    Sleep(300);
  }

  // The two file dialogs: the SIMA file's cancelled; the drawing's answered
  // with FIRST_OUT, which ticks "保存".
  const Child* chooseSima = ByName(all, "chooseSimaButton");
  const Child* chooseOut = ByName(all, "chooseOutputButton");
  if (chooseSima) Click(form, chooseSima->hwnd);
  AnswerFileDialog(pi.dwProcessId, L"open", {L"SIMAファイル (*.sim)", L"すべてのファイル (*.*)"}, L"");
  Sleep(300);
  if (chooseOut) Click(form, chooseOut->hwnd);
  AnswerFileDialog(pi.dwProcessId, L"save", {L"DXFファイル (*.dxf)", L"すべてのファイル (*.*)"}, out1);
  Sleep(300);
  Check(_wcsicmp(TextOf(outName->hwnd).c_str(), out1.c_str()) == 0, L"the chosen name shows " + TextOf(outName->hwnd));
  Check(IsChecked(keep->hwnd), L"保存 is not ticked by a name chosen with 参照");

  // One run: fill the SIMA file name, press the run button, answer the
  // message boxes (a question with `answer`) until the status line says
  // `end` (after at least `boxesBefore` boxes, which come while the run is in
  // progress).
  auto runOnce = [&](const std::wstring& file, int boxesBefore, int answer = IDYES,
                     const std::wstring& end = L"終 了") {
    SetText(simaName->hwnd, file);
    Click(form, run->hwnd);
    std::wstring state;
    int boxes = 0;
    for (int i = 0; i < 1200; ++i) {
      for (HWND box : DialogsOf(pi.dwProcessId)) {
        Check(TextOf(box) == L"Kavrel", L"a message box not titled Kavrel: " + TextOf(box));
        const bool question = GetDlgItem(box, IDYES) != nullptr;
        Report(question ? "question" : "message", MessageBoxText(box));
        PostMessageW(box, WM_COMMAND, question ? answer : IDOK, 0);
        ++boxes;
        Sleep(200);
      }
      state = TextOf(status->hwnd);
      if (state == end && boxes >= boxesBefore) break;
      Sleep(100);
    }
    Report("status", state);
    Report("message_boxes", std::to_wstring(boxes));
    Check(state == end, L"the status line does not say " + end);
    Report("out_name", TextOf(outName->hwnd));
  };
  runOnce(sima, 0);

  // The picture of the window, after a repaint.
  SetForegroundWindow(form);
  RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(1000);
  GetWindowRect(form, &wr);
  HDC screen = GetDC(nullptr);
  Check(SaveBmp(shot, screen, wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top),
        L"the screenshot cannot be written");
  ReleaseDC(nullptr, screen);

  // The second run: "保存" ticked, the output named.
  SetText(outName->hwnd, out2);
  runOnce(sima2, 1);
  Check(TextOf(outName->hwnd) == out2, L"a ticked output name was changed");

  // The first SIMA file into the second one's drawing: asked; いいえ stops
  // the run before anything is written, はい replaces the drawing.
  auto stamp = [](const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return std::wstring(L"none");
    return std::to_wstring(a.nFileSizeLow) + L"@" + std::to_wstring(a.ftLastWriteTime.dwLowDateTime);
  };
  const std::wstring second = stamp(out2);
  runOnce(sima, 1, IDNO, L"中 止");
  Check(stamp(out2) == second, L"いいえ changed the drawing");
  Check(TextOf(outName->hwnd) == out2, L"a ticked output name was changed");
  runOnce(sima, 1, IDYES);
  Check(stamp(out2) != second, L"はい did not replace the drawing");

  PostMessageW(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &exitCode);
  else TerminateProcess(pi.hProcess, 1);
  Check(exitCode == 0, L"Kavrel.exe did not end with status 0 after closing");
  Report("result", failures ? L"failed" : L"passed");
  return failures ? 1 : 0;
}
