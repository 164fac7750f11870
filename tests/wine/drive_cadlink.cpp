// drive_cadlink: starts Kavrel.exe (first start: no settings file), finds its
// window, and works the CAD link's parts of it step by step: a run that hands
// the drawing over, and the two pick buttons, answering message boxes.
//
// Usage: drive_cadlink KAVREL_EXE STEP...
//   sima=FILE       puts FILE into the SIMA file name box
//   run             empties the output name box (the run makes a name of its
//                   own), presses "SIMAデータの登録" and waits for "終 了"
//   math | survey   selects "数学座標系" or "測量座標系"
//   origin=SECONDS  sets the three drawing origin boxes to "old", presses
//                   "図上取得" and waits until they change (at most SECONDS)
//   rotation=SECONDS  the same with the rotation box and "回転角度取得"
//   wait=NAME       reports "waiting NAME", then waits (at most two minutes)
//                   until a file NAME exists in the current folder: the
//                   caller changes the CAD meanwhile, Kavrel.exe stays open
// Prints "key<TAB>value" lines (UTF-8): every message box as "message", the
// status line, the output name, the boxes' texts after each pick. Exit status 0
// when the window was found and worked; the caller checks the values.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WindowControls.h"

namespace {

using namespace kv::wintest;

void Report(const char* key, const std::wstring& value) {
  std::printf("%s\t%s\n", key, Utf8(value).c_str());
  std::fflush(stdout);
}

HWND HwndOf(const Child* c) { return c ? c->hwnd : nullptr; }

DWORD kavrelPid = 0;
int boxesSeen = 0;

// Reports and closes the message boxes that are open.
void AnswerOpenBoxes() {
  boxesSeen += kv::wintest::AnswerBoxes(kavrelPid, [](HWND box) { Report("message", MessageBoxText(box)); });
}

void SetChecked(HWND button, bool on) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0, SMTO_ABORTIFHUNG, 5000, &r);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: drive_cadlink KAVREL_EXE STEP...\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring caption = L"SIMAデータをAUTOOCADで展開する";

  ForgetSettings();

  const Started started = StartKavrel(exe, caption);
  const PROCESS_INFORMATION& pi = started.pi;
  kavrelPid = pi.dwProcessId;
  HWND form = started.form;
  if (!form) {
    Report("FAIL", started.error);
    return 1;
  }

  std::vector<Child> all = Children(form);
  bool missing = false;
  auto control = [&](const char* name) {
    HWND h = HwndOf(ByName(all, name));
    if (!h) Report("FAIL", L"control not found: " + FromCp932(name)), missing = true;
    return h;
  };
  HWND simaName = control("simaNameEdit"), outName = control("outputNameEdit"), status = control("statusBar");
  HWND run = control("runButton");
  HWND pickOrigin = control("pickOriginButton"), pickRotation = control("pickRotationButton");
  HWND survey = control("surveyAxesRadio"), math = control("mathAxesRadio");
  HWND drawX = control("drawingOriginXEdit"), drawY = control("drawingOriginYEdit"),
       drawZ = control("drawingOriginZEdit");
  HWND angle = control("rotationEdit");
  if (missing) {
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }

  for (int i = 2; i < argc; ++i) {
    std::wstring step = argv[i];
    std::wstring arg;
    if (size_t eq = step.find(L'='); eq != std::wstring::npos) arg = step.substr(eq + 1), step.resize(eq);
    Report("step", argv[i]);
    if (step == L"sima") {
      SetText(simaName, arg);
    } else if (step == L"run") {
      // A run writes the name it makes into the empty output box after its
      // status says "実行中": the status "終 了" seen with a name is this run's.
      SetText(outName, L"");
      Click(form, run);
      std::wstring state;
      for (int k = 0; k < 1800; ++k) {
        AnswerOpenBoxes();
        state = TextOf(status);
        if (state == L"終 了" && !TextOf(outName).empty() && DialogsOf(kavrelPid).empty()) break;
        Sleep(100);
      }
      Report("status", state);
      Report("out_name", TextOf(outName));
    } else if (step == L"math" || step == L"survey") {
      SetChecked(math, step == L"math");
      SetChecked(survey, step == L"survey");
    } else if (step == L"origin" || step == L"rotation") {
      bool origin = step == L"origin";
      std::vector<HWND> boxes = origin ? std::vector<HWND>{drawX, drawY, drawZ} : std::vector<HWND>{angle};
      for (HWND b : boxes) SetText(b, L"old");
      Click(form, origin ? pickOrigin : pickRotation);
      int tenths = _wtoi(arg.c_str()) * 10;
      for (int k = 0; k < tenths; ++k) {
        AnswerOpenBoxes();
        if (TextOf(boxes[0]) != L"old") break;
        Sleep(100);
      }
      // A pick that changes nothing leaves the boxes as they were; give a
      // pick that does run the time to finish writing all three.
      Sleep(300);
      AnswerOpenBoxes();
      const char* keys[] = {"x", "y", "z"};
      for (size_t b = 0; b < boxes.size(); ++b) Report(origin ? keys[b] : "angle", TextOf(boxes[b]));
    } else if (step == L"wait") {
      Report("waiting", arg);
      bool there = false;
      for (int k = 0; k < 1200 && !there; ++k) {
        there = GetFileAttributesW(arg.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!there) Sleep(100);
      }
      if (!there) Report("FAIL", L"no " + arg + L" after two minutes");
    } else {
      Report("FAIL", L"unknown step " + step);
    }
  }
  Report("message_boxes", std::to_wstring(boxesSeen));

  PostMessageW(form, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
    Report("FAIL", L"Kavrel.exe did not close");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  return 0;
}
