// Kavrel.exe: program start. Creates the main window, lets its creation load
// the settings, and runs the message loop until the window is closed.
#include <windows.h>

#include <exception>
#include <string>

#include "platform/CodePage.h"
#include "platform/Controls.h"
#include "shell/MainWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::string title(kv::kApplicationTitle);
  try {
    std::unique_ptr<kv::FormUi> ui = kv::CreateWindowForm(kv::MainWindowDef(), title);
    kv::MainWindow window(*ui);
    window.WindowCreate();
    return kv::RunForm(*ui);
  } catch (const std::exception& e) {
    std::wstring text, caption;
    if (!kv::Cp932ToWide(e.what(), text)) text = L"Kavrel cannot start.";
    kv::Cp932ToWide(title, caption);
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
}
