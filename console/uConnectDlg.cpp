#include "uConnectDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ado/ConnectionString.h"
#include "ui18n.h"

using platform::ado::ConnectionString;

TConnectFields ConnectFieldsOf(const QString& connectionString) {
  const ConnectionString cs = ConnectionString::parse(connectionString);
  return {cs.value("Data Source"), cs.value("Initial Catalog"), cs.value("User ID"),
          cs.value("Password")};
}

QString BuildConnectionString(const QString& seed, const TConnectFields& fields) {
  ConnectionString cs = ConnectionString::parse(seed);
  cs.set("Provider", "SQLOLEDB.1");
  cs.set("Data Source", fields.server.trimmed());
  cs.set("Initial Catalog", fields.database.trimmed());
  cs.set("User ID", fields.user.trimmed());
  if (fields.password.isEmpty())
    cs.remove("Password");
  else
    cs.set("Password", fields.password);
  return cs.toString();
}

TfConnectDlg::TfConnectDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("fConnectDlg");
  buildUi();
}

void TfConnectDlg::buildUi() {
  setWindowTitle("Подключение к базе данных");
  setModal(true);
  auto* form = new QFormLayout;
  etServer = new QLineEdit(this);
  etServer->setObjectName("etServer");
  etServer->setPlaceholderText("host, host,port или папка сокета");
  etDatabase = new QLineEdit(this);
  etDatabase->setObjectName("etDatabase");
  etUser = new QLineEdit(this);
  etUser->setObjectName("etUser");
  etPassword = new QLineEdit(this);
  etPassword->setObjectName("etPassword");
  etPassword->setEchoMode(QLineEdit::Password);
  form->addRow("Сервер:", etServer);
  form->addRow("База данных:", etDatabase);
  form->addRow("Пользователь:", etUser);
  form->addRow("Пароль:", etPassword);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(dialogTexts().ok);
  buttons->button(QDialogButtonBox::Cancel)->setText(dialogTexts().cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void TfConnectDlg::setFields(const TConnectFields& f) {
  etServer->setText(f.server);
  etDatabase->setText(f.database);
  etUser->setText(f.user);
  etPassword->setText(f.password);
}

TConnectFields TfConnectDlg::fields() const {
  return {etServer->text(), etDatabase->text(), etUser->text(), etPassword->text()};
}

std::optional<QString> TfConnectDlg::Edit(const QString& seed) {
  setFields(ConnectFieldsOf(seed));
  if (exec() != QDialog::Accepted) return std::nullopt;
  return BuildConnectionString(seed, fields());
}
