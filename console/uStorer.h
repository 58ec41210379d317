#pragma once
// TStorer: the store of a list window's layouts. Named sections of
// name=value lines in two places: the user layout in HKCU (a sub-key per
// section, a string value per line) and the default layouts held in memory
// as ini text. Each section may carry a version stamp of its default; a
// user layout stamped with an older default gives way to the newer one.
// Owned by its window. GUI thread (one thread at a time).

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "registry/RegKey.h"

// Where a window's layouts are kept: named sections of name=value lines.
class TLayoutStore {
 public:
  virtual ~TLayoutStore() = default;
  // False when the section holds nothing.
  virtual bool Load(const QString& section, QStringList& lines) = 0;
  virtual void Save(const QString& section, const QStringList& lines) = 0;
  // A load met an error other than an empty section: what is stored may
  // be more than was read, so it must not be written over.
  virtual bool ReadFailed() const { return false; }
  // The default layout, for a user layout that could not be applied.
  virtual bool LoadDefault(const QString&, QStringList&) { return false; }
  // A new default for the section; false with the reason.
  virtual bool SaveDefault(const QString&, const QStringList&, QString* error) {
    if (error) *error = QString();
    return false;
  }
  // The default layouts as plain ini text.
  virtual QString DefaultsText() const { return QString(); }
};

class TStorer : public TLayoutStore {
 public:
  // Below HKCU; a window's layouts sit in a sub-key named after it.
  static constexpr const char* kRootKey = "Software\\ZelSoft\\MonitorTrelm\\RefsParam";
  static constexpr const char* kStampName = "%_StorerGUID";

  // key: below HKCU, opened (created when missing) here; iniText: the default
  // layouts as ini text written in pairs of hexadecimal digits, may be empty.
  TStorer(const QString& key, const QString& name, const QString& iniText);
  static std::unique_ptr<TStorer> ForForm(const QString& name, const QString& iniText);

  // The registry key could not be opened: loads find nothing, saves fail.
  bool IsOpen() const { return registry_.isOpen(); }
  const QString& ErrorText() const { return error_; }
  const QString& Name() const { return name_; }

  // The user layout; the default when the user has none or the default's
  // stamp differs from the one the user layout was saved with.
  bool Load(const QString& section, QStringList& lines) override;
  bool ReadFailed() const override { return readFailed_; }
  // The user layout, stamped with the section's default stamp.
  void Save(const QString& section, const QStringList& lines) override;
  bool LoadDefault(const QString& section, QStringList& lines) override;
  // A new default under a new stamp, in memory and as the user layout.
  // False with the text when a line has no name (nothing is then written).
  bool SaveDefault(const QString& section, const QStringList& lines, QString* error) override;
  // The default layouts as plain ini text.
  QString DefaultsText() const override;
  // "V" and 32 hexadecimal digits.
  static QString NewStamp();

 private:
  using TSection = std::pair<QString, QStringList>;
  void parseDefaults(const QString& text);
  TSection* defaultSection(const QString& section);
  const TSection* defaultSection(const QString& section) const;
  QStringList userLines(const QString& section);
  bool writeUser(const QString& section, const QStringList& lines);

  QString key_;
  QString name_;
  QString error_;
  bool readFailed_ = false;
  std::vector<TSection> defaults_;
  platform::registry::RegKey registry_;
};
