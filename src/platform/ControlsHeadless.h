// A form without a window: keeps each control's state as the real controls
// would, and lets tests click buttons, answer dialogs and read message boxes.
#pragma once
#include <deque>
#include <optional>
#include <string_view>

#include "platform/Controls.h"

namespace kv {

class HeadlessForm : public FormUi {
 public:
  explicit HeadlessForm(FormDef def = {});

  int Add(const ControlDef& def) override;
  void OnClick(int id, std::function<void()> handler) override;
  void OnCloseQuery(std::function<bool()> handler) override;
  void Close() override;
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
                      std::string& fileName) override;
  bool SaveFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                      std::string& fileName) override;

  // --- For tests -------------------------------------------------------
  const FormDef& Form() const { return form_; }
  int Count() const { return static_cast<int>(controls_.size()); }
  const ControlDef& DefOf(int id) const { return controls_.at(static_cast<size_t>(id)).def; }
  int Find(std::string_view name) const;  // -1 when there is none
  // A click of the user on the named control: a check box or radio button
  // is checked (a check box toggled) first, then the click handler runs.
  void Click(std::string_view name);
  // The user closing the window; true when it closed.
  bool UserClose();
  bool Closed() const { return closed_; }

  struct Message {
    std::string text;
    MessageKind kind;
  };
  std::vector<Message> messages;
  // The questions asked (not in `messages`), and the answers to the next
  // ones: true for はい; an empty queue answers いいえ.
  std::vector<std::string> questions;
  std::deque<bool> answers;
  struct DialogCall {
    bool save;
    std::string defaultExt, initialName;
    std::vector<FileType> types;
  };
  std::vector<DialogCall> dialogs;
  // The next dialogs' answers: a file name, or nullopt for Cancel. An empty
  // queue cancels.
  std::deque<std::optional<std::string>> dialogAnswers;
  int processCount = 0;
  std::function<void()> onProcessMessages;  // runs inside ProcessMessages

 private:
  struct Control {
    ControlDef def;
    // The text (caption, edit text, a combo box's edit field), with a combo
    // box's items and selection.
    ComboBox state;
    bool checked = false;
    std::function<void()> onClick;
  };
  Control& At(int id);
  const Control& At(int id) const;
  bool Dialog(bool save, const std::string& defaultExt, const std::vector<FileType>& types,
              std::string& fileName);

  FormDef form_;
  std::vector<Control> controls_;
  std::function<bool()> closeQuery_;
  bool closed_ = false;
};

}  // namespace kv
