#pragma once
// A global temporary table ("##T" and a GUID text): an ordinary table that
// every connection sees, made by one window for its life and dropped by it.
// Each table carries its maker's session in its comment, so that the tables
// of consoles that ended without dropping theirs can be swept while those of
// running consoles stay. Owned by its window; GUI thread (the main
// connection's).

#include <QString>

class TdmBase;

class TGlobalTable {
 public:
  explicit TGlobalTable(TdmBase& dm);
  // Drops the table when it was made; a failure is logged.
  ~TGlobalTable();
  TGlobalTable(const TGlobalTable&) = delete;
  TGlobalTable& operator=(const TGlobalTable&) = delete;

  // "##T" followed by a GUID's text without braces and hyphens.
  const QString& Name() const { return name_; }
  // The name as an SQL identifier.
  QString T() const;
  bool Made() const { return made_; }

  // Makes the table from a select (its columns and rows) and marks it with
  // this session; EConsoleError with the server's text.
  void Create(const QString& selectSql);
  // EConsoleError; nothing to do when it was not made.
  void Drop();

  // Drops the marked tables whose session has ended and that this login
  // owns; the count dropped, or -1 with error when they cannot be listed. A
  // refused drop is logged (its text in error) and the sweep goes on.
  static int SweepStale(TdmBase& dm, QString* error = nullptr);

 private:
  TdmBase& dm_;
  QString name_;
  bool made_ = false;
};
