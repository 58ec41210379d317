#pragma once
// Command objects: how the console's windows ask one another for work. The
// sender makes a command, hands it to CmdExec of the window that serves it,
// reads Result and the out-fields and frees it; the sender always owns it.
// A serving window tells commands apart by ClassName(), never by type tests.
// GUI thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QWidget;

class TCmd {
 public:
  explicit TCmd(QWidget* form) : Form(form) {}
  virtual ~TCmd() = default;
  TCmd(const TCmd&) = delete;
  TCmd& operator=(const TCmd&) = delete;

  // The class name the serving windows dispatch on.
  virtual const char* ClassName() const { return "TCmd"; }

  QWidget* Form;  // the sending form; may be none
  bool Result = false;
  QString ErrorText;
  int ErrorCode = 0;
};

class TCmdWriteLog : public TCmd {
 public:
  TCmdWriteLog(QWidget* form, QString text) : TCmd(form), Text(std::move(text)) {}
  const char* ClassName() const override { return "TCmdWriteLog"; }
  QString Text;
};

class TCmdExecFn : public TCmd {
 public:
  TCmdExecFn(QWidget* form, QString name, QStringList params1 = {}, QStringList params2 = {})
      : TCmd(form),
        Name(std::move(name)),
        Params1(std::move(params1)),
        Params2(std::move(params2)) {}
  const char* ClassName() const override { return "TCmdExecFn"; }
  QString Name;
  QWidget* FoundForm = nullptr;  // borrowed: the window found or made
  QString ShowKind;              // "R" MDI child, "F" show, "M" modal
  QStringList Params1;
  QStringList Params2;
};

// The modal results a pick reports.
inline constexpr int kMrOk = 1;
inline constexpr int kMrCancel = 2;

class TCmdModalLookUp : public TCmd {
 public:
  TCmdModalLookUp(QWidget* form, QVariant key) : TCmd(form), Key(std::move(key)) {}
  const char* ClassName() const override { return "TCmdModalLookUp"; }
  QVariant Key;
  int ModalResult = 0;
  QVariantList Keys;
};

class TCmdModalLookUpExt : public TCmd {
 public:
  TCmdModalLookUpExt(QWidget* form, QVariant key, QString fieldName, QStringList fieldNames)
      : TCmd(form),
        Key(std::move(key)),
        FieldName(std::move(fieldName)),
        FieldNames(std::move(fieldNames)) {}
  const char* ClassName() const override { return "TCmdModalLookUpExt"; }
  QVariant Key;
  QString FieldName;  // the field Key is located in
  int ModalResult = 0;
  QStringList FieldNames;
  QList<QVariantList> Values;  // one list per selected record
};

class TCmdWriteIniParam : public TCmd {
 public:
  TCmdWriteIniParam(QWidget* form, QString name, QString iniText, QString text1, QString text2)
      : TCmd(form),
        Name(std::move(name)),
        IniText(std::move(iniText)),
        Text1(std::move(text1)),
        Text2(std::move(text2)) {}
  const char* ClassName() const override { return "TCmdWriteIniParam"; }
  QString Name;
  QString IniText;
  QString Text1;
  QString Text2;
};

class TCmdReadIniParam : public TCmd {
 public:
  TCmdReadIniParam(QWidget* form, QString name) : TCmd(form), Name(std::move(name)) {}
  const char* ClassName() const override { return "TCmdReadIniParam"; }
  QString Name;
  QString IniText;
};

class TCmdGetWorkPlaceID : public TCmd {
 public:
  explicit TCmdGetWorkPlaceID(QWidget* form) : TCmd(form) {}
  const char* ClassName() const override { return "TCmdGetWorkPlaceID"; }
  int WorkPlaceID = 0;
};

// What every console window adds to its widget class: the one entry for
// commands. The default serves nothing. The reference-list form and its
// descendants say so at construction: they are shown as MDI children.
class TFormEntry {
 public:
  explicit TFormEntry(bool referenceList = false) : referenceList_(referenceList) {}
  virtual ~TFormEntry() = default;
  virtual void CmdExec(TCmd& cmd);

  bool IsReferenceList() const { return referenceList_; }
  // The operator closes the main window: the window asks about a change it
  // holds as its own close does; false keeps the program running.
  virtual bool ProgramCloseQuery() { return true; }

 private:
  bool referenceList_;
};

// Result False with text 783 naming the command's class.
void CmdNotSupported(TCmd& cmd);
// A serving routine's error: text 213 with what failed (the class name, or
// the name asked for), the routine as "Class.Method" and the message;
// ErrorCode 1, Result False.
void CmdFailed(TCmd& cmd, const QString& what, const QString& routine, const QString& message);
// The same text, for callers that keep it themselves.
QString CmdErrorText(const QString& what, const QString& routine, const QString& message);
