#pragma once
// The console's language where the texts are not the console's own: the
// column drop-downs and footer menus of every grid, the list windows' and
// the secondary windows' alike, Qt's standard texts (the context menus of
// text, number and date boxes and of scroll bars), and dates, month and day
// names in date editors and calendars. The program makes one once its texts
// are installed (setI18n) and before any window, and keeps it to the end.
// GUI thread.

#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>

class QTranslator;

class TApplicationTexts : public QObject {
 public:
  // Puts the installed texts in the message boxes (PatchDialogTexts) and
  // the grids (LocalizeGridTexts), gives each grid the grids' texts as it
  // is first shown, makes the texts' language (LanguageLocale) the default
  // locale until it is destroyed, and loads Qt's translation of it from
  // qtFolder when it holds one.
  explicit TApplicationTexts(const QString& qtFolder = QtTranslationsFolder());
  ~TApplicationTexts() override;
  TApplicationTexts(const TApplicationTexts&) = delete;
  TApplicationTexts& operator=(const TApplicationTexts&) = delete;

  // Whether Qt's own texts follow the console's language: false when the
  // folder has no translation for it (Qt's English stays).
  bool QtTranslated() const { return qt_ != nullptr; }
  // Where the system keeps Qt's translations.
  static QString QtTranslationsFolder();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLocale previous_;
  std::unique_ptr<QTranslator> qt_;
};
