#include "uForms.h"

#include <QApplication>
#include <QRegularExpression>
#include <exception>
#include <map>

#include "uCmd.h"
#include "uGlobal.h"
#include "ui18n.h"

namespace uForms {
namespace {

const std::vector<TRefTableDef> kReferenceTables = {
    {"atm_service_company", 113, "Select asc_id,Name,Phone,Address,Person from atm_service_company",
     "asc_id;Name,<166>,0;Phone,<708>;Address,<709>;Person,<710>", "Order by Name", ""},
    {"atm_cash_type", 711, "Select act_id,Name from atm_cash_type", "act_id;Name,<166>,0",
     "Order by Name", ""},
    {"atm_status", 111, "Select as_id,Name from atm_status", "as_id;Name,<247>", "Order by Name",
     ""},
    {"atm_type", 712, "Select at_id,Name from atm_type", "at_id;Name,<166>,0", "Order by Name", ""},
    {"atm_link", 713, "Select al_id,Name from atm_link", "al_id;Name,<714>,0", "Order by Name", ""},
    {"atm_link_operator", 715, "Select alo_id,Name from atm_link_operator", "alo_id;Name,<256>,0",
     "Order by Name", ""},
    {"atm_service_type", 716, "Select ast_id,Name,Arrival,Recovery from atm_service_type",
     "ast_id;Name,<166>,0;Arrival,<717>;Recovery,<718>", "Order by Name", ""},
    {"atm_form", 107, "Select af_id,Name from atm_form", "af_id;Name,<107>,0", "Order by Name", ""},
    {"atm_owner", 106, "Select ao_id,Name,Person,Phone,Mail from atm_owner",
     "ao_id;Name,<248>,0;Person,<710>;Phone,<708>;Mail,<719>", "Order by Name", ""},
    {"atm_model", 105, "Select am_id,Name from atm_model", "am_id,<435>,0;Name,<249>,0",
     "Order by Name", ""},
    {"fail_type", 720, "Select ft_id,FailName from fail_type", "ft_id;FailName,<169>,0",
     "Order by FailName", ""},
    {"operator_action", 721, "select oa_id,ActionName from operator_action",
     "oa_id;ActionName,<508>,0", "Order by ActionName", "where isLook=1"},
    {"atm_access_level", 114, "Select aal_id,aal_Name from atm_access_level",
     "aal_id;aal_Name,<250>,0", "Order by aal_Name", ""},
    {"atm_ext_desc", 115, "Select aed_id,aed_Name from atm_ext_desc", "aed_id;aed_Name,<722>,0",
     "Order by aed_Name", ""},
    {"atm_decis_type", 116, "Select adt_id,adt_Name from atm_decis_type", "adt_id;adt_Name,<723>,0",
     "Order by adt_Name", ""},
};

struct TFactory {
  std::map<QString, TFormCreator> creators;
  TRefFormCreator refCreator;
  std::vector<QPointer<QWidget>> made;
  QPointer<QWidget> controlPanel;
  QPointer<QWidget> historyPanel;
  QPointer<QWidget> alarmJournal;
};

TFactory& factory() {
  static TFactory f;
  return f;
}

// Makes the window or throws; nullptr when no one makes that name.
QWidget* make(const QString& name) {
  TFactory& f = factory();
  if (const TRefTableDef* table = FindReferenceTable(name))
    return f.refCreator ? f.refCreator(*table) : nullptr;
  const auto it = f.creators.find(name);
  return it == f.creators.end() ? nullptr : it->second();
}

}  // namespace

const std::vector<TRefTableDef>& ReferenceTables() { return kReferenceTables; }

const TRefTableDef* FindReferenceTable(const QString& name) {
  for (const TRefTableDef& t : kReferenceTables)
    if (name == QLatin1String(t.name)) return &t;
  return nullptr;
}

QStringList ColumnSpecifiers(const TRefTableDef& table) {
  static const QRegularExpression textRef(QStringLiteral("<(\\d+)>"));
  QStringList out;
  for (const QString& specifier : QString::fromLatin1(table.columns).split(';')) {
    QString filled;
    qsizetype from = 0;
    for (auto it = textRef.globalMatch(specifier); it.hasNext();) {
      const auto m = it.next();
      filled += specifier.mid(from, m.capturedStart() - from) + Txt(m.captured(1).toInt());
      from = m.capturedEnd();
    }
    out << filled + specifier.mid(from);
  }
  return out;
}

void RegisterForm(const QString& name, TFormCreator creator) {
  factory().creators[name] = std::move(creator);
}

void RegisterReferenceForm(TRefFormCreator creator) { factory().refCreator = std::move(creator); }

void ClearRegistrations() {
  factory().creators.clear();
  factory().refCreator = nullptr;
}

bool ExecCmd(const QString& name, QWidget*& foundForm, QString& errorText) {
  errorText.clear();
  TFactory& f = factory();
  QWidget* form = nullptr;
  try {
    form = make(name);
  } catch (const EConsoleError& e) {
    errorText = CmdErrorText(name, "uForms.ExecCmd", e.message());
    return false;
  } catch (const std::exception& e) {
    errorText = CmdErrorText(name, "uForms.ExecCmd", QString::fromUtf8(e.what()));
    return false;
  }
  if (form == nullptr) {
    errorText = Txt(707) + ": " + name;
    return false;
  }
  f.made.emplace_back(form);
  if (name == "fView2") f.controlPanel = form;
  if (name == "fView") f.historyPanel = form;
  if (name == "fAlarm") f.alarmJournal = form;
  foundForm = form;
  return true;
}

QWidget* ControlPanelForm() { return factory().controlPanel; }
QWidget* HistoryPanelForm() { return factory().historyPanel; }
QWidget* AlarmJournalForm() { return factory().alarmJournal; }

IControlPanel* ControlPanel() { return dynamic_cast<IControlPanel*>(ControlPanelForm()); }
IHistoryPanel* HistoryPanel() { return dynamic_cast<IHistoryPanel*>(HistoryPanelForm()); }

void FreeForms() {
  std::vector<QPointer<QWidget>> made;
  made.swap(factory().made);
  for (QPointer<QWidget>& form : made) delete form.data();
}

TFormEntry* MainFormEntry() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "fMain")
      if (auto* entry = dynamic_cast<TFormEntry*>(w)) return entry;
  return nullptr;
}

}  // namespace uForms
