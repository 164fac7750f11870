#include "shell/MainWindow.h"

#include <chrono>
#include <exception>

#include "cadlink/CadLink.h"
#include "platform/Shell.h"
#include "shell/Run.h"
#include "shell/Settings.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/Literals.h"

namespace kv {

namespace {

std::string S(std::string_view v) { return std::string(v); }

}  // namespace

WindowServices DefaultWindowServices() {
  WindowServices s;
  s.settingsFolder = [] { return SettingsFolder(); };
  s.fileExists = [](const std::string& p) { return FileExists(p); };
  s.openDocument = [](const std::string& p, std::string& reason) { return OpenDocument(p, &reason); };
  s.executableFolder = [] { return ExecutableFolder(); };
  s.currentFolder = [] { return CurrentFolder(); };
  return s;
}

FormDef MainWindowDef() {
  FormDef f;
  f.caption = std::string(lit::kUiFormCaption);
  f.clientWidth = kWindowClientWidth;
  f.clientHeight = kWindowClientHeight;
  f.font = std::string(lit::kUiFontGothic);
  f.secondFont = std::string(lit::kUiFontMincho);
  f.fontPoints = 9;
  return f;
}

MainWindow::MainWindow(FormUi& ui, WindowServices services)
    : ui_(ui), services_(std::move(services)), ids_(CreateControls(ui)) {
  WindowServices defaults = DefaultWindowServices();
  if (!services_.settingsFolder) services_.settingsFolder = defaults.settingsFolder;
  if (!services_.fileExists) services_.fileExists = defaults.fileExists;
  if (!services_.openDocument) services_.openDocument = defaults.openDocument;
  if (!services_.executableFolder) services_.executableFolder = defaults.executableFolder;
  if (!services_.currentFolder) services_.currentFolder = defaults.currentFolder;
  CadLink* link = services_.cadLink ? services_.cadLink : &TheCadLink();
  if (!services_.handOffDrawing) {
    services_.handOffDrawing = [this, link](const std::string& outputName) {
      HandOffDrawing(*link, options_, outputName,
                     [this](const std::string& text) { ui_.ShowMessage(text, MessageKind::Notice); });
    };
  }
  if (!services_.pickOrigin) services_.pickOrigin = [link] { return PickOrigin(*link); };
  if (!services_.pickRotation) {
    services_.pickRotation = [link](const std::function<bool()>& surveyAxes) {
      return PickRotation(*link, surveyAxes);
    };
  }
  if (!services_.cadBusy) services_.cadBusy = [link] { return CadBusy(*link); };

  // The checked buttons, the item lists and the scale's selection as designed.
  WriteControls(DesignTimeControls());

  ui_.OnClick(chooseSimaButton.id, [this] { ChooseSimaClick(); });
  ui_.OnClick(runButton.id, [this] { RunClick(); });
  ui_.OnClick(chooseOutputButton.id, [this] { ChooseOutputClick(); });
  ui_.OnClick(helpButton.id, [this] { HelpClick(); });
  ui_.OnClick(clearTransformButton.id, [this] { ClearTransformClick(); });
  ui_.OnClick(pickRotationButton.id, [this] { PickRotationClick(); });
  ui_.OnClick(pickOriginButton.id, [this] { PickOriginClick(); });
  // A close asked for during a run, or while a pick waits for the CAD, waits
  // for its end.
  ui_.OnCloseQuery([this] {
    if (!running_ && !services_.cadBusy()) return true;
    closeWhenIdle_ = true;
    return false;
  });
}

// The controls of the table, row by row, each in its group box.
std::vector<int> MainWindow::CreateControls(FormUi& ui) {
  std::vector<int> ids;
  ids.reserve(kMainWindowControls.size());
  for (const ControlRow& row : kMainWindowControls) {
    ControlDef d;
    d.kind = row.kind;
    d.name = S(row.name);
    d.parent = row.parent.empty() ? -1 : ids[FindControlRow(row.parent)];
    d.place = row.place;
    d.caption = S(row.caption);
    d.hint = S(row.hint);
    d.secondFont = row.secondFont;
    ids.push_back(ui.Add(d));
  }
  return ids;
}

// --- Controls <-> record ----------------------------------------------------

namespace {

ComboBox ComboOf(const FormUi& ui, int id) {
  ComboBox c;
  c.items = ui.Items(id);
  c.itemIndex = ui.ItemIndex(id);
  c.text = ui.Text(id);
  return c;
}

void PutCombo(FormUi& ui, int id, const ComboBox& v) {
  if (ui.Items(id) != v.items) ui.SetItems(id, v.items);
  ui.SetItemIndex(id, v.itemIndex);
  if (ui.Text(id) != v.text) ui.SetText(id, v.text);
}

}  // namespace

ControlValues MainWindow::ReadControls() const {
  ControlValues c;
  for (std::size_t row = 0; row < kMainWindowControls.size(); ++row) {
    const ControlRow& r = kMainWindowControls[row];
    const int id = ids_[row];
    if (r.text) c.*r.text = ui_.Text(id);
    if (r.checked) c.*r.checked = ui_.Checked(id);
    if (r.combo) c.*r.combo = ComboOf(ui_, id);
  }
  return c;
}

void MainWindow::WriteControls(const ControlValues& c) {
  for (std::size_t row = 0; row < kMainWindowControls.size(); ++row) {
    const ControlRow& r = kMainWindowControls[row];
    if (r.text) ui_.SetText(ids_[row], c.*r.text);
    if (r.combo) PutCombo(ui_, ids_[row], c.*r.combo);
  }
  // The unchecked buttons first, so that checking a radio button is not
  // undone by unchecking its partner.
  for (bool checked : {false, true}) {
    for (std::size_t row = 0; row < kMainWindowControls.size(); ++row) {
      const ControlRow& r = kMainWindowControls[row];
      if (r.checked && c.*r.checked == checked) ui_.SetChecked(ids_[row], checked);
    }
  }
}

// --- Handlers ---------------------------------------------------------------

void MainWindow::WindowCreate() {
  settingsFolder_ = services_.settingsFolder();
  CreateFolders(settingsFolder_);  // a failure shows when the first run saves

  ControlValues c = ReadControls();
  c.simaNameEdit.clear();
  FillRoundingCombos(c);
  std::string seed;
  LoadSettings(SettingsFilePath(settingsFolder_), c, seed);
  WriteControls(c);
  handles_.seed = seed;
}

namespace {

FileType AllFiles() { return {S(lit::kFilterAll), "*.*"}; }

}  // namespace

void MainWindow::ChooseSimaClick() {
  std::string name = openDialogName_;
  if (!ui_.OpenFileDialog(".sim", {{S(lit::kFilterSima), "*.sim"}, AllFiles()}, name)) return;
  openDialogName_ = name;
  simaNameEdit.SetText(name);
}

// A drawing name chosen here is the one the next run writes: "保存" is ticked.
void MainWindow::ChooseOutputClick() {
  std::string name = saveDialogName_;
  if (!ui_.SaveFileDialog(".dxf", {{S(lit::kFilterDxf), "*.dxf"}, AllFiles()}, name)) return;
  saveDialogName_ = name;
  outputNameEdit.SetText(name);
  useOutputNameCheck.SetChecked(true);
}

// The help document of the current folder, else the one beside the program
// (a start from a shortcut or from another folder). When neither exists, or
// the document cannot be opened, a message says which file and why.
void MainWindow::HelpClick() {
  const std::string doc(kHelpDocument);
  std::string found;
  if (services_.fileExists(doc)) {
    found = doc;
  } else if (const std::string folder = services_.executableFolder();
             !folder.empty() && services_.fileExists(folder + doc)) {
    found = folder + doc;
  }
  if (found.empty()) {
    std::string text = S(lit::kHelpNotFound);
    for (const std::string& folder : {services_.currentFolder(), services_.executableFolder()})
      text += '\r' + folder + doc;
    ui_.ShowMessage(text, MessageKind::Error);
    return;
  }
  std::string reason;
  if (services_.openDocument(found, reason)) return;
  const std::string shown = found == doc ? services_.currentFolder() + doc : found;
  ui_.ShowMessage(shown + S(lit::kCannotOpenTail) + (reason.empty() ? "" : " (" + reason + ")"),
                  MessageKind::Error);
}

void MainWindow::ClearTransformClick() {
  for (const TEdit* e : {&surveyOriginXEdit, &surveyOriginYEdit, &surveyOriginZEdit, &drawingOriginXEdit,
                         &drawingOriginYEdit, &drawingOriginZEdit})
    e->SetText("0.0");
  rotationEdit.SetText("0");
}

// The picks do nothing during a run, nor while another pick waits for the CAD.
void MainWindow::PickRotationClick() {
  if (running_) return;
  RotationResult r = services_.pickRotation([this] { return surveyAxesRadio.Checked(); });
  if (r.kind == RotationResult::Kind::Angle) {
    rotationEdit.SetText(r.text);
  } else if (r.kind == RotationResult::Kind::NotANumber) {
    ui_.ShowMessage(r.text, MessageKind::Error);
  }
  CloseIfAsked();
}

void MainWindow::PickOriginClick() {
  if (running_) return;
  if (std::optional<OriginFields> f = services_.pickOrigin()) {
    drawingOriginXEdit.SetText(f->x);
    drawingOriginYEdit.SetText(f->y);
    drawingOriginZEdit.SetText(f->z);
  }
  CloseIfAsked();
}

void MainWindow::CloseIfAsked() {
  if (!closeWhenIdle_ || running_ || services_.cadBusy()) return;
  closeWhenIdle_ = false;
  ui_.Close();
}

namespace {

// The pass's host in the window: lets pending messages through at most every
// kProcessMessagesEveryMs (after every line would cost seconds on a million
// lines), and shows the pass's notices in message boxes.
class WindowPassHost : public PassHost {
 public:
  explicit WindowPassHost(FormUi& ui) : ui_(ui), next_(Clock::now() + kEvery) {}
  void ProcessMessages() override {
    Clock::time_point now = Clock::now();
    if (now < next_) return;
    ui_.ProcessMessages();
    next_ = Clock::now() + kEvery;
  }
  void ShowMessage(const std::string& cp932Text) override { ui_.ShowMessage(cp932Text, MessageKind::Notice); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEvery{kProcessMessagesEveryMs};
  FormUi& ui_;
  Clock::time_point next_;
};

}  // namespace

void MainWindow::RunClick() {
  // One run at a time: a press during a run (its messages are let through),
  // or while a pick waits for the CAD, does nothing.
  if (running_ || services_.cadBusy()) return;
  running_ = true;
  try {
    RunCommand();
  } catch (...) {
    // The run catches its own; what is left (saving the settings, the
    // window's steps): a stopping message, memory that ran out, anything else.
    ui_.ShowMessage(CurrentStopText(), MessageKind::Error);
  }
  running_ = false;
  CloseIfAsked();
}

// A run that writes no drawing ends with "中 止" in the status line, whatever
// stopped it; one that wrote its drawing with "終 了".
void MainWindow::RunCommand() {
  ControlValues c = ReadControls();
  RunResult result;
  auto stop = [this](const std::string& message, MessageKind kind) {
    if (!message.empty()) ui_.ShowMessage(message, kind);
    statusBar.SetText(S(lit::kStoppedStatus));
  };
  // No SIMA file name, or "保存" ticked without a name: nothing is touched.
  if (!CheckRunnable(c, result)) return stop(result.message, MessageKind::Notice);
  // Outputs that would overwrite the SIMA file, the settings or one another:
  // refused before the settings are saved.
  const std::string settingsFile = SettingsFilePath(settingsFolder_);
  if (c.useOutputNameCheck &&
      !CheckFiles(TextPath(c.outputNameEdit), TextPath(c.simaNameEdit), settingsFile, result))
    return stop(result.message, MessageKind::Error);
  // Another site's drawing is not replaced without asking.
  if (c.useOutputNameCheck && !MayReplace(c)) return stop({}, MessageKind::Notice);
  try {
    SaveSettings(settingsFile, c);
  } catch (const RunStopped& e) {
    return stop(e.what(), MessageKind::Error);
  }
  statusBar.SetText(S(lit::kRunning));
  ui_.ProcessMessages();

  WindowPassHost host(ui_);
  result = RunProper(c, settingsFolder_, settingsFile, options_, handles_, host);

  switch (result.kind) {
    case RunResult::Kind::Refused:
    case RunResult::Kind::Stopped:
    case RunResult::Kind::FilesRefused:
    case RunResult::Kind::OptionsRefused:
      // The run stopped: its message. The name box keeps what it showed: a
      // name generated for this run names no drawing.
      return stop(result.message, MessageKind::Error);
    case RunResult::Kind::PassFailed:
      // The SIMA file and why it cannot be opened, then "DXFの作成に失敗しました".
      return stop(result.message, MessageKind::Notice);
    case RunResult::Kind::Written:
      outputNameEdit.SetText(c.outputNameEdit);  // the generated name, when one was made
      written_.push_back({c.outputNameEdit, c.simaNameEdit});
      services_.handOffDrawing(result.outputName);
      break;
  }
  statusBar.SetText(S(lit::kFinished));
}

bool MainWindow::MayReplace(const ControlValues& c) {
  // The names in the boxes are texts; the files are reached by their paths.
  const std::string& drawing = c.outputNameEdit;
  if (!FileExists(TextPath(drawing))) return true;
  for (const WrittenDrawing& w : written_)
    if ((w.drawing == drawing || SameFile(TextPath(w.drawing), TextPath(drawing))) &&
        (w.sima == c.simaNameEdit || SameFile(TextPath(w.sima), TextPath(c.simaNameEdit))))
      return true;
  return ui_.Ask(drawing + S(lit::kAskReplaceTail) + '\r' + c.simaNameEdit + S(lit::kAskReplaceMiddle) + '\r' +
                 S(lit::kAskReplaceNo));
}

}  // namespace kv
