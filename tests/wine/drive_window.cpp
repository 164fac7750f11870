// drive_window: starts Kavrel.exe, finds its window by its caption, checks the
// controls (found by caption or place) and their first state, fills the SIMA
// file name, presses "SIMAデータの登録", answers the message boxes, waits for
// "終 了" and saves a screenshot of the window as a BMP. Then a second run
// with "保存" ticked and a named output, over a file whose data earns the
// pass's notice, and the window is closed.
//
// Usage: drive_window KAVREL_EXE SIMA_FILE SCREENSHOT_BMP SECOND_SIMA SECOND_OUT
// Prints a report, one "key<TAB>value" line each (UTF-8); exit status 0 when
// every check passed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WinTestUtil.h"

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

  struct Expected {
    const wchar_t* caption;
    int l, t, w, h;
  };
  const Expected byCaption[] = {
      {L"SIMAファイルの指定", 8, 6, 121, 26}, {L"グループレベル１", 144, 8, 113, 17},
      {L"グループレベル２", 280, 8, 113, 17}, {L"HELP", 416, 8, 49, 25},
      {L"SIMAデータの登録", 488, 6, 121, 26}, {L"地番（画地名）", 8, 56, 161, 209},
      {L"筆（画地）", 16, 168, 145, 89},      {L"筆界点", 176, 56, 177, 425},
      {L"筆界（画地）点名称", 184, 144, 161, 161}, {L"Ｚ座標値", 184, 312, 161, 161},
      {L"座標変換系", 360, 56, 257, 185},     {L"入力単位", 360, 248, 113, 41},
      {L"作図単位", 480, 248, 113, 41},       {L"面積値", 360, 296, 257, 185},
      {L"参照", 568, 464, 41, 25},            {L"保存", 8, 488, 49, 17},
  };
  for (const Expected& e : byCaption) {
    const Child* c = ByCaption(all, e.caption);
    Check(c != nullptr, std::wstring(L"no control with the caption ") + e.caption);
    if (c)
      Check(c->place.left == e.l && c->place.top == e.t && c->place.right == e.w && c->place.bottom == e.h,
            std::wstring(e.caption) + L" lies at " + Place(c->place));
  }
  for (const wchar_t* caption : {L"値クリア", L"計算", L"図上取得", L"回転角度取得", L"測量座標系",
                                 L"数学座標系", L"表示", L"非表示", L"2D線", L"面積値後ろの単位(㎡)付"})
    Check(ByCaption(all, caption) != nullptr, std::wstring(L"no control with the caption ") + caption);

  const Child* simaName = ByPlace(all, L"Edit", 8, 32);
  const Child* outName = ByPlace(all, L"Edit", 56, 488);
  const Child* status = ByPlace(all, L"msctls_statusbar32", 0, 510);
  Check(simaName && simaName->place.right == 609 && simaName->place.bottom == 20, L"simaNameEdit");
  Check(outName && outName->place.right == 561 && outName->place.bottom == 20, L"outputNameEdit");
  Check(status && status->place.right == 627 && status->place.bottom == 19, L"statusBar");
  if (!simaName || !outName || !status) {
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }

  // First state.
  auto checked = [&](const wchar_t* caption) {
    const Child* c = ByCaption(all, caption);
    return c && IsChecked(c->hwnd);
  };
  Check(checked(L"グループレベル１") && !checked(L"グループレベル２"), L"group level boxes");
  Check(checked(L"2D線") && checked(L"測量座標系") && !checked(L"保存"), L"2D線, 測量座標系, 保存");
  Check(!checked(L"表示") && !checked(L"非表示"), L"表示 / 非表示 at first start");
  Check(checked(L"面積値後ろの単位(㎡)付"), L"面積値後ろの単位(㎡)付");
  Check(TextOf(simaName->hwnd).empty() && TextOf(outName->hwnd).empty(), L"name boxes not empty");
  Check(TextOf(status->hwnd).empty(), L"status line not empty at start");
  const Child* pointSize = ByPlace(all, L"Edit", 242, 93);
  Check(pointSize && TextOf(pointSize->hwnd) == L"0.5", L"pointSizeEdit does not show 0.5");
  // The position boxes show their first-start items selected, the rounding
  // boxes nothing, the scale box its first item.
  const struct {
    int l, t, index;
    const wchar_t* text;
  } combos[] = {{222, 180, 0, L"上"}, {274, 180, 2, L"左下"}, {222, 348, 1, L"下"}, {274, 348, 4, L"左上"},
                {458, 349, -1, L""},  {458, 373, -1, L""},    {458, 397, -1, L""},  {530, 212, 0, L"1"}};
  for (const auto& c : combos) {
    const Child* box = ByPlace(all, L"ComboBox", c.l, c.t);
    DWORD_PTR selected = 0;
    if (box) SendMessageTimeoutW(box->hwnd, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selected);
    Check(box && TextOf(box->hwnd) == c.text && static_cast<int>(selected) == c.index,
          L"the combo box at " + std::to_wstring(c.l) + L"," + std::to_wstring(c.t) + L" does not show item " +
              std::to_wstring(c.index) + L" " + c.text);
  }

  // One run: fill the SIMA file name, press the run button, answer the
  // message boxes until the status line says the run ended (after at least
  // `boxesBefore` boxes, which come while the run is in progress).
  const Child* run = ByCaption(all, L"SIMAデータの登録");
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
  const Child* keep = ByCaption(all, L"保存");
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
