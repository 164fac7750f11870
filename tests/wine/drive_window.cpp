// drive_window: starts Kavrel.exe, finds its window by its caption, checks
// every control against the table of controls (shell/MainWindowControls.h:
// places and captions; controls found by their names there) and their first
// state, fills the SIMA file name, presses "SIMAデータの登録", answers the
// message boxes, waits for "終 了" and saves a screenshot of the window as a BMP. Then a second run
// with "保存" ticked and a named output, over a file whose data earns the
// pass's notice, and the window is closed.
//
// Usage: drive_window KAVREL_EXE SIMA_FILE SCREENSHOT_BMP SECOND_SIMA SECOND_OUT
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: drive_window KAVREL_EXE SIMA_FILE SCREENSHOT_BMP SECOND_SIMA SECOND_OUT\n");
    return 2;
  }
  const std::wstring exe = argv[1], sima = argv[2], shot = argv[3], sima2 = argv[4], out2 = argv[5];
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

  // One run: fill the SIMA file name, press the run button, answer the
  // message boxes until the status line says the run ended (after at least
  // `boxesBefore` boxes, which come while the run is in progress).
  auto runOnce = [&](const std::wstring& file, int boxesBefore) {
    SetText(simaName->hwnd, file);
    Click(form, run->hwnd);
    std::wstring state;
    int boxes = 0;
    for (int i = 0; i < 1200; ++i) {
      boxes += AnswerBoxes(pi.dwProcessId, [&](HWND box) {
        Check(TextOf(box) == L"Kavrel", L"a message box not titled Kavrel: " + TextOf(box));
        Report("message", MessageBoxText(box));
      });
      state = TextOf(status->hwnd);
      if (state == L"終 了" && boxes >= boxesBefore) break;
      Sleep(100);
    }
    Report("status", state);
    Report("message_boxes", std::to_wstring(boxes));
    Check(state == L"終 了", L"the status line does not say 終 了");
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
  DWORD_PTR r = 0;
  SendMessageTimeoutW(keep->hwnd, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  Check(IsChecked(keep->hwnd), L"保存 is not ticked by a click");
  SetText(outName->hwnd, out2);
  runOnce(sima2, 1);
  Check(TextOf(outName->hwnd) == out2, L"a ticked output name was changed");

  PostMessageW(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 1;
  if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &exitCode);
  else TerminateProcess(pi.hProcess, 1);
  Check(exitCode == 0, L"Kavrel.exe did not end with status 0 after closing");
  Report("result", failures ? L"failed" : L"passed");
  return failures ? 1 : 0;
}
