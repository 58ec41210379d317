#pragma once
// General helpers of the console: message boxes, file and text helpers, GUID
// texts, query reopening and the program's version. A class of class
// methods; GUI thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class QSqlQuery;
class QWidget;

class CPr {
 public:
  static bool Confirm(const QString& text);
  static void ShowError(const QString& text);
  static void ShowInfo(const QString& text);
  static void ShowWarning(const QString& text);

  // Creates the file (replacing one), its folder first when missing; the
  // text is written as UTF-8. A path may be in Windows form. False with the
  // reason in error (text 725 when the folder cannot be made).
  static bool SaveStringToFile(const QString& fileName, const QString& text, QString& error);
  static bool SaveBytesToFile(const QString& fileName, const QByteArray& bytes, QString& error);
  static bool LoadFileToString(const QString& fileName, QString& text, QString& error);

  static QString NewGUIDText(bool stripped);
  static void ReopenQuery(QSqlQuery& query, const QString& sql);
  static QString CommaToDot(const QString& text);
  // Every occurrence of oldText, compared without case, becomes newText.
  static QString ReplaceText(const QString& text, const QString& oldText, const QString& newText);
  static void ShowAsMDIChild(QWidget* form);  // console_ui
  static void SetBusy(bool on);
  static QString SQLDate(const QDateTime& date);
  static QString SQLDateTime(const QDateTime& date);
  // Each pair of hex digits becomes one character; a non-hex digit counts as 0.
  static QString HexToStr(const QString& text);
  static bool SelectFolder(QString& folder);
  // token := the text before the first separator, text := the rest after it;
  // without a separator token := text and text := "".
  static void SplitFirst(QString& text, const QString& separator, QString& token);
  // The version of a program file of this build; false (all 0) for others.
  static bool GetFileVersion(const QString& fileName, int& major, int& minor, int& release,
                             int& build);
  static bool IsNullOrEmpty(const QVariant& value);

  // A path in Windows or native form, ready to open.
  static QString NativePath(const QString& path);
};
