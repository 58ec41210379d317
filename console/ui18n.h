#pragma once
// Translated texts of the console and the installer: numbered texts read from
// the language file of one language and program, the rule that finds its
// folder, the translated captions and buttons of the message boxes and the
// translated texts of the grids.
//
// Language file "<folder>\<name>.resources.dll": a UTF-8 text data file (it is
// only read, never loaded as code). One text a line: decimal id, a TAB, the
// text, where "\n" is a line break, "\t" a tab and "\\" a backslash. Lines
// starting with "#" and empty lines are ignored; a malformed line is skipped.

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

#include "uGridTexts.h"
#include "uPrompter.h"

// The texts of one language file, loaded once when created and kept until
// destroyed. One global instance (setI18n) serves the program; it is created
// and installed on the GUI thread before any other thread starts. After that
// GetString may be called from any thread (the texts never change).
class Ti18n {
 public:
  // Loads at once. folderGiven: `folder` is the language folder itself;
  // otherwise it is where FindCultureFolder starts. A file that is missing
  // in a found folder is reported with one error box through prompter().
  Ti18n(const QString& name, const QString& folder, bool folderGiven);
  Ti18n(const Ti18n&) = delete;
  Ti18n& operator=(const Ti18n&) = delete;

  // The text with that id, at most 255 characters; "no_res" when the file has
  // no text (or an empty one) for it, "res_err" when no file is loaded. An id
  // of 0 or less is a programming error.
  QString GetString(int id) const;
  bool Loaded() const { return loaded_; }
  bool FolderGiven() const { return folderGiven_; }
  // The file that was loaded, in the form its folder was given; empty when none.
  QString LibraryPath() const { return libraryPath_; }

  // The language folder for a program in `start` (a native folder, or a
  // Windows path on the stand-in machine): from the Culture entry of the
  // first product.config in `start` or up to three folders above it and the
  // platform's install folder, else the registry's CulturePath (empty when
  // missing). Returned in its Windows form, as the registry holds it.
  static QString FindCultureFolder(const QString& start);

 private:
  void LoadModule(const QString& folder, const QString& name);

  bool folderGiven_ = false;
  bool loaded_ = false;
  QString libraryPath_;
  QHash<int, QString> texts_;
};

// The installed loader; an unloaded one (every text "res_err") until one is
// installed. GUI thread for setI18n; Txt as for GetString.
Ti18n& i18n();
// Replaces the installed loader (nullptr puts back the unloaded one).
void setI18n(std::unique_ptr<Ti18n> loader);
inline QString Txt(int id) { return i18n().GetString(id); }
// The locale of the installed texts' language, named by the folder of the
// loaded file ("ru-RU"); the process's locale when that names none.
QLocale LanguageLocale();

// The installer's loader: the language folder is args[1] when args[0] is
// "STR_DROP" or "STR_DROP_ALL" (args without the program name), else the
// installer's own folder; the file is tablewright.resources.dll.
std::unique_ptr<Ti18n> CreateInstallerI18n(const QStringList& args, const QString& ownFolder);

// Captions and button texts of the message boxes, English until
// PatchDialogTexts replaces them. The widget prompter reads them. GUI thread.
struct TDialogTexts {
  QString warning = QStringLiteral("Warning");
  QString error = QStringLiteral("Error");
  QString information = QStringLiteral("Information");
  QString confirm = QStringLiteral("Confirm");
  QString yes = QStringLiteral("&Yes");
  QString no = QStringLiteral("&No");
  QString ok = QStringLiteral("OK");
  QString cancel = QStringLiteral("Cancel");
  QString help = QStringLiteral("&Help");
  QString helpNone = QStringLiteral("No help available");
  QString helpCaption = QStringLiteral("Help");
  QString abort = QStringLiteral("&Abort");
  QString retry = QStringLiteral("&Retry");
  QString ignore = QStringLiteral("&Ignore");
  QString all = QStringLiteral("&All");
  QString noToAll = QStringLiteral("N&o to All");
  QString yesToAll = QStringLiteral("Yes to &All");

  // The caption of a box of that kind; empty for Custom (the program's title).
  QString caption(TMsgKind kind) const;
  // The text of one button (a single flag).
  QString button(TMsgButton b) const;
};

// Fetches the seventeen texts once, in the fixed order, and keeps them:
// console ids 846 to 862, installer ids 239 to 255.
void PatchDialogTexts(const Ti18n& texts, bool installer);
const TDialogTexts& dialogTexts();
// The ids PatchDialogTexts fetches, in the order it fetches them.
QList<int> DialogTextIds(bool installer);
