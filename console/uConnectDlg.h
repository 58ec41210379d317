#pragma once
// The connection dialog "fConnectDlg" that stands where the ADO data-link
// dialog stood: server, database, user and password of an ADO connection
// string. Made by the main window as its child, shown modally by start-up
// through TConnectionDialog. GUI thread.

#include <QDialog>

#include "uStartup.h"

class QLineEdit;

// What the dialog edits.
struct TConnectFields {
  QString server;  // Data Source: host, "host,port" or a socket folder
  QString database;
  QString user;
  QString password;
};

// The fields of a connection string (missing ones empty).
TConnectFields ConnectFieldsOf(const QString& connectionString);
// seed with Provider "SQLOLEDB.1" and the fields set; an empty password is
// left out. Other keys of seed stay as they were.
QString BuildConnectionString(const QString& seed, const TConnectFields& fields);

class TfConnectDlg : public QDialog, public TConnectionDialog {
 public:
  explicit TfConnectDlg(QWidget* parent = nullptr);

  std::optional<QString> Edit(const QString& seed) override;

  void setFields(const TConnectFields& fields);
  TConnectFields fields() const;

 private:
  void buildUi();

  QLineEdit* etServer = nullptr;
  QLineEdit* etDatabase = nullptr;
  QLineEdit* etUser = nullptr;
  QLineEdit* etPassword = nullptr;
};
