/*
 * Keeps each control's state in memory, indexed by the id Add returned, so tests can drive the
 * form without a window. A control's text, items and selection live in one ComboBox value, which
 * SetItemIndex changes only through SelectComboIndex. Check states follow the same radio rule as
 * the header describes. Messages, questions and file dialogs are recorded in the public vectors,
 * and their answers come from the queues. Tests act as the user through Click and UserClose.
 */
#include <stdexcept>

#include "platform/ControlsHeadless.h"

namespace kv {

HeadlessForm::HeadlessForm(FormDef def) : form_(std::move(def)) {}

HeadlessForm::Control& HeadlessForm::At(int id) {
  // Any id that Add never returned throws; the const overload reuses this check.
  if (id < 0 || id >= Count()) throw std::out_of_range("no control with id " + std::to_string(id));
  return controls_[static_cast<size_t>(id)];
}
const HeadlessForm::Control& HeadlessForm::At(int id) const {
  return const_cast<HeadlessForm*>(this)->At(id);
}

int HeadlessForm::Add(const ControlDef& def) {
  Control c;
  c.def = def;
  // The caption seeds the text for every kind, so an edit's or a label's Text starts as its
  // caption.
  c.state.text = def.caption;
  c.state.items = def.items;
  controls_.push_back(std::move(c));
  int id = Count() - 1;
  // Checked only after the push, so a radio's siblings added earlier are unchecked. Two radios
  // both defined checked leave the later one checked.
  if (def.checked) SetChecked(id, true);
  return id;
}

void HeadlessForm::OnClick(int id, std::function<void()> handler) { At(id).onClick = std::move(handler); }
void HeadlessForm::OnCloseQuery(std::function<bool()> handler) { closeQuery_ = std::move(handler); }
void HeadlessForm::Close() { closed_ = true; }

std::string HeadlessForm::Text(int id) const { return At(id).state.text; }
void HeadlessForm::SetText(int id, const std::string& text) { At(id).state.text = text; }
bool HeadlessForm::Checked(int id) const { return At(id).checked; }

void HeadlessForm::SetChecked(int id, bool checked) {
  Control& c = At(id);
  c.checked = checked;
  if (!checked || c.def.kind != ControlKind::RadioButton) return;
  for (int other = 0; other < Count(); ++other) {
    Control& o = controls_[static_cast<size_t>(other)];
    // Radios placed on the form itself all have parent -1, so they form one group.
    if (other != id && o.def.kind == ControlKind::RadioButton && o.def.parent == c.def.parent)
      o.checked = false;
  }
}

std::vector<std::string> HeadlessForm::Items(int id) const { return At(id).state.items; }

void HeadlessForm::SetItems(int id, const std::vector<std::string>& items) {
  At(id).state = ComboBox{items, -1, {}};
}

int HeadlessForm::ItemIndex(int id) const { return At(id).state.itemIndex; }

void HeadlessForm::SetItemIndex(int id, int index) { SelectComboIndex(At(id).state, index); }

void HeadlessForm::ProcessMessages() {
  ++processCount;
  if (onProcessMessages) onProcessMessages();
}

void HeadlessForm::ShowMessage(const std::string& text, MessageKind kind) {
  messages.push_back({text, kind});
}

bool HeadlessForm::Ask(const std::string& text) {
  questions.push_back(text);
  // The question is recorded even when no answer is queued.
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

bool HeadlessForm::Dialog(bool save, const std::string& defaultExt, const std::vector<FileType>& types,
                          std::string& fileName) {
  // The name is recorded before an answer overwrites it.
  dialogs.push_back({save, defaultExt, fileName, types});
  if (dialogAnswers.empty()) return false;
  std::optional<std::string> answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  // A nullopt answer is consumed and cancels, leaving fileName unchanged.
  if (!answer) return false;
  fileName = *answer;
  return true;
}

bool HeadlessForm::OpenFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                                  std::string& fileName) {
  return Dialog(false, defaultExt, types, fileName);
}
bool HeadlessForm::SaveFileDialog(const std::string& defaultExt, const std::vector<FileType>& types,
                                  std::string& fileName) {
  return Dialog(true, defaultExt, types, fileName);
}

int HeadlessForm::Find(std::string_view name) const {
  for (int id = 0; id < Count(); ++id)
    if (controls_[static_cast<size_t>(id)].def.name == name) return id;
  return -1;
}

void HeadlessForm::Click(std::string_view name) {
  int id = Find(name);
  if (id < 0) throw std::out_of_range("no control named " + std::string(name));
  Control& c = At(id);
  // Only check boxes and radios change state here; other kinds just run their handler.
  if (c.def.kind == ControlKind::CheckBox) SetChecked(id, !c.checked);
  if (c.def.kind == ControlKind::RadioButton) SetChecked(id, true);
  if (c.onClick) {
    auto handler = c.onClick;  // the handler may add or replace handlers
    handler();
  }
}

bool HeadlessForm::UserClose() {
  // With no handler set, the form always closes.
  if (closeQuery_ && !closeQuery_()) return false;
  closed_ = true;
  return true;
}

}  // namespace kv
