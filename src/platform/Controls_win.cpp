// The controls as real Win32 windows: one top-level window of fixed size with
// child controls, texts passed through code page 932 explicitly.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <exception>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/Controls.h"

namespace kv {
namespace {

constexpr wchar_t kFormClass[] = L"KavrelForm";
// Each control's child id is kFirstControlId plus its index, and WM_COMMAND and WM_DRAWITEM
// subtract it again. Lower ids, such as the IDOK and IDCANCEL that IsDialogMessage sends for Enter
// and Esc, never map to a control.
constexpr int kFirstControlId = 100;
// The gradient buttons' face: from near white at the top to money green.
constexpr COLORREF kGradientTop = RGB(250, 252, 250);
constexpr COLORREF kMoneyGreen = RGB(192, 220, 192);
// Pixels between a gradient button's top edge and its caption; one more while pressed.
constexpr int kGradientCaptionTop = 8;
// Faces tried after the form's own one, in order, when it is not installed.
const wchar_t* const kFallbackGothic[] = {L"IPAPGothic", L"MS UI Gothic", L"Meiryo UI", L"IPAGothic",
                                          L"MS Shell Dlg 2"};
const wchar_t* const kFallbackMincho[] = {L"IPAPMincho", L"IPAMincho"};

// Code page 932 to UTF-16; bytes that are not code page 932 still show
// (as the system's replacement) instead of losing the whole text.
std::wstring Wide(const std::string& cp932) {
  std::wstring w;
  if (Cp932ToWide(cp932, w)) return w;
  // The first call measures and the second converts. n is 0 for empty input or a failed
  // conversion, which gives an empty string.
  int n = MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), nullptr, 0);
  w.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(932, 0, cp932.data(), static_cast<int>(cp932.size()), w.data(), n);
  return w;
}

// UTF-16 to code page 932; characters without a code page 932 form become '?'.
std::string Narrow(const std::wstring& w) {
  std::string s;
  if (WideToCp932(w, s)) return s;
  // The "?" is the default character for anything code page 932 cannot hold.
  int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, "?", nullptr);
  s.assign(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), s.data(), n, "?", nullptr);
  return s;
}

// A message box breaks lines at CR LF; the program's notices use a lone CR.
std::wstring MessageText(const std::string& cp932) {
  std::wstring in = Wide(cp932), out;
  for (size_t i = 0; i < in.size(); ++i) {
    out += in[i];
    // For example, "a\rb" becomes "a\r\nb". An existing "\r\n" is left as is, and a trailing "\r"
    // gets its "\n".
    if (in[i] == L'\r' && (i + 1 >= in.size() || in[i + 1] != L'\n')) out += L'\n';
  }
  return out;
}

std::wstring WindowText(HWND h) {
  int n = GetWindowTextLengthW(h);
  // One extra character leaves room for the terminator. GetWindowTextW returns the length copied
  // without it, or 0 on failure, which gives an empty string.
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h, w.data(), n + 1);
  w.resize(static_cast<size_t>(n > 0 ? n : 0));
  return w;
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 stops the enumeration at the first match.
  return 0;
}

bool FontInstalled(const std::wstring& face) {
  // An empty face would make the enumeration list every family and report a match. A face of
  // LF_FACESIZE characters or more cannot be put into lfFaceName, so it counts as missing.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy(lf.lfFaceName, face.c_str());
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

template <size_t N>
HFONT MakeFont(const std::string& cp932Face, const wchar_t* const (&fallbacks)[N], int points) {
  std::wstring face = Wide(cp932Face);
  // If no fallback is installed either, the requested face is passed on and the font mapper picks
  // a substitute.
  if (!FontInstalled(face)) {
    for (const wchar_t* f : fallbacks)
      if (FontInstalled(f)) {
        face = f;
        break;
      }
  }
  HDC dc = GetDC(nullptr);
  // A negative height asks for that character height in pixels. For example, 9 points at 96 dpi is
  // MulDiv(9, 96, 72) = 12, so the height is -12.
  int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// One top-level window with child controls, where each control's id is its index in controls_.
// Proc finds the object through GWLP_USERDATA and hands messages to Handle. Clicks come back as
// WM_COMMAND and go to Clicked. Exceptions from handlers are caught by Guard.
class WindowForm : public FormUi {
 public:
  WindowForm(const FormDef& def, const std::string& appTitle);
  ~WindowForm() override;

  int Add(const ControlDef& def) override;
  void OnClick(int id, std::function<void()> handler) override { At(id).onClick = std::move(handler); }
  void OnCloseQuery(std::function<bool()> handler) override { closeQuery_ = std::move(handler); }
  // Posting WM_CLOSE sends a programmatic close through the same close query as the user's close,
  // after the current handler returns.
  void Close() override { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  bool Checked(int id) const override;
  void SetChecked(int id, bool checked) override;
  std::vector<std::string> Items(int id) const override;
  void SetItems(int id, const std::vector<std::string>& items) override;
  int ItemIndex(int id) const override;
  void SetItemIndex(int id, int index) override;
  void ProcessMessages() override;
  void ShowMessage(const std::string& text, MessageKind kind) override;
  bool Ask(const std::string& text) override;
  bool OpenFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                      std::string& fileName) override {
    return FileDialog(false, defaultExt, types, fileName);
  }
  bool SaveFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                      std::string& fileName) override {
    return FileDialog(true, defaultExt, types, fileName);
  }

  int Run();

 private:
  // def is kept so later calls can look up the kind (for example, the status bar's text path) and
  // the radio group by parent.
  struct Control {
    ControlDef def;
    HWND hwnd = nullptr;
    std::function<void()> onClick;
  };
  Control& At(int id) {
    if (id < 0 || id >= static_cast<int>(controls_.size())) throw std::out_of_range("no such control");
    return controls_[static_cast<size_t>(id)];
  }
  const Control& At(int id) const { return const_cast<WindowForm*>(this)->At(id); }

  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  LRESULT Handle(UINT msg, WPARAM w, LPARAM l);
  void Clicked(int id);
  void DrawButton(const DRAWITEMSTRUCT& d);
  bool FileDialog(bool save, const std::string& defaultExt, const std::vector<FileType>& types,
                  std::string& fileName);
  void Guard(const std::function<void()>& f);
  void LayerGroupBoxes();

  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  HFONT font_ = nullptr, secondFont_ = nullptr;
  std::wstring appTitle_;
  std::vector<Control> controls_;
  std::function<bool()> closeQuery_;
  // Keeps LayerGroupBoxes to a single run, before the first show.
  bool layered_ = false;
};

WindowForm::WindowForm(const FormDef& def, const std::string& appTitle) : appTitle_(Wide(appTitle)) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // COLOR_BTNFACE + 1 is the system-colour brush convention for a class background.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);

  font_ = MakeFont(def.font, kFallbackGothic, def.fontPoints);
  secondFont_ = MakeFont(def.secondFont, kFallbackMincho, def.fontPoints);

  // A dialog frame that cannot be resized: caption, system menu, a minimise
  // box (the window sits beside a CAD), no maximise box.
  // No WS_CLIPCHILDREN: the group boxes do not paint their inside, the form does.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
  RECT r{0, 0, def.clientWidth, def.clientHeight};
  // Converts the client size into the outer window size, so clientWidth and clientHeight are the
  // area that Place coordinates refer to.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  hwnd_ = CreateWindowExW(exStyle, kFormClass, Wide(def.caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, this);
  if (!hwnd_) throw std::runtime_error("the main window cannot be created");

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, inst,
                             nullptr);
  // Without a tooltip window, Add skips the hints.
  if (tooltip_) {
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // A maximum width makes long hints wrap onto several lines instead of one wide line.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
}

WindowForm::~WindowForm() {
  // The window may already be gone after WM_CLOSE. The fonts are deleted only after the children
  // that use them are destroyed.
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  DeleteObject(font_);
  DeleteObject(secondFont_);
}

int WindowForm::Add(const ControlDef& def) {
  const int id = static_cast<int>(controls_.size());
  const wchar_t* cls = L"BUTTON";
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  Place p = def.place;
  switch (def.kind) {
    case ControlKind::Label:
      cls = L"STATIC";
      style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
      break;
    case ControlKind::Edit:
      cls = L"EDIT";
      style |= ES_AUTOHSCROLL | WS_TABSTOP;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::CheckBox: style |= BS_AUTOCHECKBOX | WS_TABSTOP; break;
    // Not an auto radio button, so the system does not check it on a click. Clicked and SetChecked
    // do that, grouping by def.parent rather than by WS_GROUP.
    case ControlKind::RadioButton: style |= BS_RADIOBUTTON | WS_TABSTOP; break;
    case ControlKind::ComboBox:
      cls = L"COMBOBOX";
      style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
      // A drop-down combo box's window height includes its list. The field itself keeps the height
      // its font gives, so a place height of 21 makes a 261-pixel window.
      p.height += 240;  // the dropped-down list
      break;
    case ControlKind::GroupBox: style |= BS_GROUPBOX; break;
    case ControlKind::Button: style |= BS_PUSHBUTTON | WS_TABSTOP; break;
    case ControlKind::GradientButton:
    // Both kinds are drawn by DrawButton on WM_DRAWITEM.
    case ControlKind::PlainButton: style |= BS_OWNERDRAW | WS_TABSTOP; break;
    case ControlKind::StatusBar:
      cls = STATUSCLASSNAMEW;
      style |= CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
      break;
  }
  HFONT font = def.secondFont ? secondFont_ : font_;
  // The status bar's text is not its window text. It goes to part 0 through SB_SETTEXTW once the
  // part exists.
  std::wstring caption = def.kind == ControlKind::StatusBar ? std::wstring() : Wide(def.caption);
  if (def.kind == ControlKind::Label) {
    // Labels size themselves to their text, as a form library's labels do.
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE ext{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &ext);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    // A label only grows. A place width of 50 with text 72 pixels wide gives 72, while a wider
    // place is kept.
    if (ext.cx > p.width) p.width = ext.cx;
    if (ext.cy > p.height) p.height = ext.cy;
  }
  // Every control is a child of the form, even inside a group box; def.parent only groups radios.
  HWND h = CreateWindowExW(exStyle, cls, caption.c_str(), style, p.left, p.top, p.width, p.height, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (!h) throw std::runtime_error("a control cannot be created: " + def.name);
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (def.kind == ControlKind::StatusBar) {
    int right = -1;
    // One part whose right edge, -1, reaches the bar's right edge.
    SendMessageW(h, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&right));
    if (!def.caption.empty()) SendMessageW(h, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(caption.c_str()));
  }
  if (!def.hint.empty() && tooltip_) {
    std::wstring hint = Wide(def.hint);
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId the control's handle. With TTF_SUBCLASS the tooltip watches the
    // control's mouse messages itself, so nothing has to relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(h);
    ti.lpszText = hint.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // Pushed first, because SetItems and SetChecked find the control through At.
  controls_.push_back(Control{def, h, {}});
  if (!def.items.empty()) SetItems(id, def.items);
  if (def.checked) SetChecked(id, true);
  return id;
}

std::string WindowForm::Text(int id) const {
  const Control& c = At(id);
  if (c.def.kind == ControlKind::StatusBar) {
    LRESULT n = SendMessageW(c.hwnd, SB_GETTEXTLENGTHW, 0, 0);
    // The low word of the result is the length; the high word holds the drawing type.
    std::wstring w(static_cast<size_t>(LOWORD(n)) + 1, L'\0');
    SendMessageW(c.hwnd, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(w.data()));
    w.resize(LOWORD(n));
    return Narrow(w);
  }
  return Narrow(WindowText(c.hwnd));
}

void WindowForm::SetText(int id, const std::string& text) {
  const Control& c = At(id);
  std::wstring w = Wide(text);
  if (c.def.kind == ControlKind::StatusBar)
    SendMessageW(c.hwnd, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(w.c_str()));
  else
    SetWindowTextW(c.hwnd, w.c_str());
}

bool WindowForm::Checked(int id) const {
  // Only BST_CHECKED counts as checked.
  return SendMessageW(At(id).hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void WindowForm::SetChecked(int id, bool checked) {
  const Control& c = At(id);
  SendMessageW(c.hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!checked || c.def.kind != ControlKind::RadioButton) return;
  for (const Control& o : controls_)
    if (&o != &c && o.def.kind == ControlKind::RadioButton && o.def.parent == c.def.parent)
      SendMessageW(o.hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
}

std::vector<std::string> WindowForm::Items(int id) const {
  HWND h = At(id).hwnd;
  std::vector<std::string> items;
  LRESULT count = SendMessageW(h, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT n = SendMessageW(h, CB_GETLBTEXTLEN, i, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    n = SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(w.data()));
    w.resize(static_cast<size_t>(n > 0 ? n : 0));
    items.push_back(Narrow(w));
  }
  return items;
}

void WindowForm::SetItems(int id, const std::vector<std::string>& items) {
  HWND h = At(id).hwnd;
  SendMessageW(h, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  // CB_RESETCONTENT empties the list and the selection; the field is then cleared explicitly.
  SetWindowTextW(h, L"");
}

int WindowForm::ItemIndex(int id) const {
  LRESULT i = SendMessageW(At(id).hwnd, CB_GETCURSEL, 0, 0);
  // CB_ERR, returned when nothing is selected, becomes -1.
  return i == CB_ERR ? -1 : static_cast<int>(i);
}

// The rule applied to what the box shows, and the box made to show the outcome.
void WindowForm::SetItemIndex(int id, int index) {
  // The current state is read back from the window, with every text narrowed. The rule runs on a
  // copy, and nothing is sent when it leaves the box as it was.
  const ComboBox shown{Items(id), ItemIndex(id), Text(id)};
  ComboBox box = shown;
  SelectComboIndex(box, index);
  if (box == shown) return;
  HWND h = At(id).hwnd;
  if (box.itemIndex >= 0) {
    // CB_SETCURSEL also puts the item's text into the field, so box.text is not written here.
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(box.itemIndex), 0);
  } else {
    // A selection of -1 clears the selection and the field, so the rule's text is written back
    // afterwards.
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(h, Wide(box.text).c_str());
  }
}

void WindowForm::ProcessMessages() {
  MSG msg;
  // Handles only what is already queued and never waits.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The WM_QUIT that PeekMessageW removed is posted again, so Run's GetMessageW loop still
      // ends, with the same exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      return;
    }
    // IsDialogMessageW handles keyboard navigation such as Tab between the children.
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void WindowForm::ShowMessage(const std::string& text, MessageKind kind) {
  UINT type = MB_OK | (kind == MessageKind::Error ? MB_ICONERROR : 0);
  // While the form is hidden the box gets no owner, so it is not tied to an invisible window.
  MessageBoxW(IsWindowVisible(hwnd_) ? hwnd_ : nullptr, MessageText(text).c_str(), appTitle_.c_str(), type);
}

bool WindowForm::Ask(const std::string& text) {
  // MB_DEFBUTTON2 makes いいえ the default, and only IDYES gives true.
  const UINT type = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
  return MessageBoxW(IsWindowVisible(hwnd_) ? hwnd_ : nullptr, MessageText(text).c_str(), appTitle_.c_str(),
                     type) == IDYES;
}

bool WindowForm::FileDialog(bool save, const std::string& defaultExt, const std::vector<FileType>& types,
                            std::string& fileName) {
  // The list of types: name, NUL, patterns, NUL, ..., and a NUL to end it.
  std::wstring filter;
  for (const FileType& type : types) {
    filter += Wide(type.name);
    // Appending L'\0' to a std::wstring keeps the embedded NUL. One type gives "name\0*.sim\0",
    // and the final NUL follows.
    filter += L'\0';
    filter += Wide(type.pattern);
    filter += L'\0';
  }
  filter += L'\0';
  std::wstring buf = Wide(fileName);
  // The buffer starts with the initial name and is padded with NULs; nMaxFile tells the dialog its
  // capacity.
  buf.resize(32768, L'\0');
  // lpstrDefExt takes the extension without its dot, so ".sim" becomes "sim". A lone "." is passed
  // unchanged.
  std::wstring ext = Wide(defaultExt.size() > 1 && defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd_;
  ofn.lpstrFile = buf.data();
  ofn.nMaxFile = static_cast<DWORD>(buf.size());
  ofn.lpstrDefExt = ext.c_str();
  // With no types no filter is given, and nFilterIndex stays 0.
  if (!types.empty()) {
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
  }
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return false;
  // c_str stops at the first NUL, which drops the padding and leaves the chosen path.
  fileName = Narrow(buf.c_str());
  return true;
}

// Exceptions must not unwind through the system's window procedure frames.
void WindowForm::Guard(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowMessage(e.what(), MessageKind::Error);
  }
}

void WindowForm::Clicked(int id) {
  Control& c = At(id);
  // Check boxes are not touched here, because BS_AUTOCHECKBOX toggles them itself before
  // BN_CLICKED arrives.
  if (c.def.kind == ControlKind::RadioButton) SetChecked(id, true);
  if (c.onClick) {
    // A copy keeps the handler alive while it runs, even if it replaces onClick.
    std::function<void()> handler = c.onClick;
    Guard(handler);
  }
}

void WindowForm::DrawButton(const DRAWITEMSTRUCT& d) {
  // CtlID is the child id given in Add; ids outside the controls are ignored.
  int id = static_cast<int>(d.CtlID) - kFirstControlId;
  if (id < 0 || id >= static_cast<int>(controls_.size())) return;
  const Control& c = controls_[static_cast<size_t>(id)];
  const bool pressed = (d.itemState & ODS_SELECTED) != 0;
  RECT r = d.rcItem;
  HDC dc = d.hDC;
  std::wstring caption = WindowText(c.hwnd);
  SetBkMode(dc, TRANSPARENT);
  // Owner-drawn buttons always use the form's main font, whatever their secondFont says.
  HGDIOBJ oldFont = SelectObject(dc, font_);
  if (c.def.kind == ControlKind::GradientButton) {
    // Rows from the light top colour to money green (reversed while pressed),
    // a dark green frame, and the caption near the top edge.
    const int h = r.bottom - r.top;
    for (int y = 0; y < h; ++y) {
      // t runs from 0 at the top row to 255 at the bottom, reversed while pressed. For h = 3 the
      // rows get t = 0, 127 and 255. A one-row button is all money green.
      int t = h > 1 ? (pressed ? h - 1 - y : y) * 255 / (h - 1) : 255;
      auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
      COLORREF col = RGB(mix(GetRValue(kGradientTop), GetRValue(kMoneyGreen)),
                         mix(GetGValue(kGradientTop), GetGValue(kMoneyGreen)),
                         mix(GetBValue(kGradientTop), GetBValue(kMoneyGreen)));
      RECT row{r.left, r.top + y, r.right, r.top + y + 1};
      // Each row gets its own brush, which is deleted straight after filling.
      HBRUSH b = CreateSolidBrush(col);
      FillRect(dc, &row, b);
      DeleteObject(b);
    }
    HBRUSH frame = CreateSolidBrush(RGB(96, 128, 96));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    RECT text = r;
    text.top += kGradientCaptionTop + (pressed ? 1 : 0);
    // While pressed, the caption moves one pixel right and one down.
    if (pressed) OffsetRect(&text, 1, 0);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // The focus rectangle is skipped when the system hides keyboard cues.
    if ((d.itemState & ODS_FOCUS) && !(d.itemState & ODS_NOFOCUSRECT)) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  } else {
    // The plain buttons: a raised face, no focus rectangle.
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    RECT text = r;
    if (pressed) OffsetRect(&text, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

// Group boxes go below every other control, outer boxes below inner ones, so
// that with sibling clipping a box paints only its frame around the controls.
void WindowForm::LayerGroupBoxes() {
  // Walks in reverse order of adding and sends each box to the bottom, so the box added first ends
  // lowest. An outer box added before its inner ones ends below them.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (it->def.kind == ControlKind::GroupBox)
      SetWindowPos(it->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  layered_ = true;
}

LRESULT CALLBACK WindowForm::Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // WM_NCCREATE is the first message that carries the CREATESTRUCT. Storing the pointer and hwnd_
  // here lets Handle work during creation. Earlier messages find no pointer and go to
  // DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    reinterpret_cast<WindowForm*>(cs->lpCreateParams)->hwnd_ = h;
  }
  auto* self = reinterpret_cast<WindowForm*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return DefWindowProcW(h, msg, w, l);
  return self->Handle(msg, w, l);
}

LRESULT WindowForm::Handle(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_COMMAND:
      // Only clicks from control ids count. Other WM_COMMANDs, such as IDOK and IDCANCEL from
      // IsDialogMessageW, go to DefWindowProcW.
      if (HIWORD(w) == BN_CLICKED && LOWORD(w) >= kFirstControlId &&
          LOWORD(w) < kFirstControlId + static_cast<int>(controls_.size())) {
        Clicked(LOWORD(w) - kFirstControlId);
        return 0;
      }
      break;
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      // DrawButton itself ignores items that are not controls.
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(w);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      // Labels, check boxes, radios and group boxes draw transparent text over the same
      // button-face brush the form's class uses.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE: {
      bool close = true;
      // If the query throws, the error is shown and close stays true, so the form still closes.
      if (closeQuery_) Guard([&] { close = closeQuery_(); });
      if (close) DestroyWindow(hwnd_);
      return 0;
    }
    case WM_DESTROY:
      // Ends Run's loop with exit code 0.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, w, l);
}

int WindowForm::Run() {
  // Layering happens once, before the window is first shown.
  if (!layered_) LayerGroupBoxes();
  RECT wr, work;
  GetWindowRect(hwnd_, &wr);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  // Centred on the work area, which excludes the taskbar. A 400 by 300 window in a 1920 by 1040
  // work area at the origin lands at x 760, y 370.
  int x = work.left + (work.right - work.left - width) / 2;
  int y = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; either one ends the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // WM_QUIT's wParam is the code given to PostQuitMessage: 0 from WM_DESTROY, or the code
  // ProcessMessages posted again.
  return static_cast<int>(msg.wParam);
}

}  // namespace

std::unique_ptr<FormUi> CreateWindowForm(const FormDef& def, const std::string& appTitle) {
  return std::make_unique<WindowForm>(def, appTitle);
}

// The form must come from CreateWindowForm, because the cast assumes it is a WindowForm.
int RunForm(FormUi& form) { return static_cast<WindowForm&>(form).Run(); }

}  // namespace kv
