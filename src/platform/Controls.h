// The controls the program's one window is built from, over a backend that
// either makes real Win32 windows or keeps the same state headless for tests.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ComboBox.h"

namespace kv {

enum class ControlKind {
  Label,
  Edit,
  CheckBox,
  RadioButton,
  ComboBox,  // drop-down with an editable text field
  GroupBox,
  Button,          // ordinary push button
  GradientButton,  // push button with a gradient face, caption near the top
  PlainButton,     // push button drawn plain, without a focus rectangle
  StatusBar,       // one panel of text
};

// Pixels in the form's client area.
struct Place {
  int left = 0, top = 0, width = 0, height = 0;

  bool operator==(const Place&) const = default;
};

// Everything a control is created with. Texts are code page 932.
struct ControlDef {
  ControlKind kind = ControlKind::Label;
  std::string name;  // the control's name in the program (ASCII)
  int parent = -1;   // the group box it lies in; -1: the form itself
  Place place;
  std::string caption;  // button, check, radio, group box, label: the caption; edit: the text
  std::string hint;     // tooltip; empty for none
  bool checked = false;
  std::vector<std::string> items;  // combo box
  bool secondFont = false;         // label drawn in the form's second (Mincho) font
};

struct FormDef {
  std::string caption;  // code page 932
  int clientWidth = 0, clientHeight = 0;
  std::string font;        // face of every control, code page 932
  std::string secondFont;  // face of the labels marked secondFont
  int fontPoints = 9;
};

enum class MessageKind { Notice, Error };

// One line of a file dialog's list of types: its name as shown and its
// patterns, for example "SIMAファイル (*.sim)" and "*.sim" (code page 932).
struct FileType {
  std::string name, pattern;

  bool operator==(const FileType&) const = default;
};

// The backend of one form. Controls are addressed by the id Add returned.
// Radio buttons with the same parent exclude each other: checking one
// unchecks the others; unchecking one leaves the others as they are.
class FormUi {
 public:
  virtual ~FormUi() = default;

  virtual int Add(const ControlDef& def) = 0;
  virtual void OnClick(int id, std::function<void()> handler) = 0;
  // Asked when the user closes the form; false keeps it open.
  virtual void OnCloseQuery(std::function<bool()> handler) = 0;
  virtual void Close() = 0;

  // Caption, edit text, the combo box's edit field, the status bar's text.
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual bool Checked(int id) const = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  // Combo boxes. SetItems replaces the list and, as clearing a combo box
  // does, clears the selection and the text. SetItemIndex changes the
  // selection and the text by the one rule of SelectComboIndex (ComboBox.h).
  virtual std::vector<std::string> Items(int id) const = 0;
  virtual void SetItems(int id, const std::vector<std::string>& items) = 0;
  virtual int ItemIndex(int id) const = 0;
  virtual void SetItemIndex(int id, int index) = 0;

  // Lets the window handle what is pending (paint, input) and returns.
  virtual void ProcessMessages() = 0;
  // A message box titled with the application's title, with an OK button.
  virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;
  // A question in a message box titled with the application's title, with
  // the buttons はい and いいえ (いいえ the default); true for はい.
  virtual bool Ask(const std::string& text) = 0;
  // File dialogs: `fileName` holds the name shown at first and receives the
  // chosen full path; false when the user cancels. `defaultExt` like ".sim";
  // `types` the dialog's list of types, the first one shown at first.
  virtual bool OpenFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                              std::string& fileName) = 0;
  virtual bool SaveFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                              std::string& fileName) = 0;
};

// Typed handles on the controls of a form, in the manner of a form library.
struct TControl {
  FormUi* ui = nullptr;
  int id = -1;
};
struct TLabel : TControl {
  std::string Caption() const { return ui->Text(id); }
};
struct TGroupBox : TControl {};
struct TEdit : TControl {
  std::string Text() const { return ui->Text(id); }
  void SetText(const std::string& t) const { ui->SetText(id, t); }
};
struct TCheckBox : TControl {
  bool Checked() const { return ui->Checked(id); }
  void SetChecked(bool on) const { ui->SetChecked(id, on); }
};
using TRadioButton = TCheckBox;
struct TComboBox : TEdit {
  std::vector<std::string> Items() const { return ui->Items(id); }
  void SetItems(const std::vector<std::string>& items) const { ui->SetItems(id, items); }
  int ItemIndex() const { return ui->ItemIndex(id); }
  void SetItemIndex(int i) const { ui->SetItemIndex(id, i); }
};
struct TButton : TControl {};
struct TStatusBar : TEdit {};

#ifdef _WIN32
// The real window: a fixed-size dialog frame with a minimise box and without a maximise box, hidden
// until RunForm. Message boxes carry `appTitle`.
std::unique_ptr<FormUi> CreateWindowForm(const FormDef& def, const std::string& appTitle);
// Shows a form made by CreateWindowForm centred on the screen and runs the
// message loop until it is closed. Returns the program's exit code.
int RunForm(FormUi& form);
#endif

}  // namespace kv
