#include "uPrompter.h"

#include <QFile>

namespace {

TScriptedPrompter& defaultPrompter() {
  static TScriptedPrompter p;
  return p;
}

TPrompter* gPrompter = nullptr;

TModalResult firstButton(int buttons) {
  const std::pair<int, TModalResult> order[] = {
      {mbYes, TModalResult::Yes},         {mbOK, TModalResult::OK},
      {mbNo, TModalResult::No},           {mbCancel, TModalResult::Cancel},
      {mbAbort, TModalResult::Abort},     {mbRetry, TModalResult::Retry},
      {mbIgnore, TModalResult::Ignore},   {mbAll, TModalResult::All},
      {mbNoToAll, TModalResult::NoToAll}, {mbYesToAll, TModalResult::YesToAll},
  };
  for (const auto& [flag, result] : order)
    if (buttons & flag) return result;
  return TModalResult::None;
}

}  // namespace

TPrompter& prompter() { return gPrompter ? *gPrompter : defaultPrompter(); }

void setPrompter(TPrompter* p) { gPrompter = p; }

void AppendToTranscript(const QString& file, const QString& text) {
  if (file.isEmpty()) return;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  QString line = text;
  out.write(line.replace('\n', ' ').toUtf8() + '\n');
}

QStringList TScriptedPrompter::messageTexts() const {
  QStringList out;
  for (const Asked& a : asked_)
    if (a.what == Asked::Message) out << a.text;
  return out;
}

void TScriptedPrompter::clear() {
  messages_.clear();
  inputs_.clear();
  folders_.clear();
  saves_.clear();
  fonts_.clear();
  files_.clear();
  asked_.clear();
}

TModalResult TScriptedPrompter::message(TMsgKind kind, const QString& text, int buttons) {
  asked_.push_back({Asked::Message, kind, text, buttons});
  // A box with one button asks nothing: it takes no scripted answer.
  const bool single = buttons != 0 && (buttons & (buttons - 1)) == 0;
  if (single || messages_.empty()) return firstButton(buttons);
  TModalResult r = messages_.front();
  messages_.pop_front();
  return r;
}

bool TScriptedPrompter::input(const QString&, const QString& prompt, QString& value,
                              const QString&) {
  asked_.push_back({Asked::Input, TMsgKind::Custom, prompt, 0});
  if (inputs_.empty()) return false;
  const bool answered = !inputs_.front().isNull();
  if (answered) value = inputs_.front();
  inputs_.pop_front();
  return answered;
}

std::optional<QString> TScriptedPrompter::selectFolder(const QString& start) {
  asked_.push_back({Asked::Folder, TMsgKind::Custom, start, 0});
  if (folders_.empty()) return std::nullopt;
  const QString v = folders_.front();
  folders_.pop_front();
  if (v.isNull()) return std::nullopt;
  return v;
}

std::optional<QString> TScriptedPrompter::saveFile(const TSaveAsk& ask) {
  asked_.push_back({Asked::Save, TMsgKind::Custom, ask.fileName, 0});
  lastSave_ = ask;
  if (saves_.empty()) return std::nullopt;
  const QString v = saves_.front();
  saves_.pop_front();
  if (v.isNull()) return std::nullopt;
  return v;
}

std::optional<QFont> TScriptedPrompter::selectFont(const QFont& start) {
  asked_.push_back({Asked::Font, TMsgKind::Custom, start.family(), 0});
  if (fonts_.empty()) return std::nullopt;
  const std::optional<QFont> v = fonts_.front();
  fonts_.pop_front();
  return v;
}

std::optional<QString> TScriptedPrompter::selectFile(const QString& title, const QString& filter,
                                                     const QString& start) {
  (void)filter;
  asked_.push_back({Asked::File, TMsgKind::Custom, title + "|" + start, 0});
  if (files_.empty()) return std::nullopt;
  const QString v = files_.front();
  files_.pop_front();
  if (v.isNull()) return std::nullopt;
  return v;
}
