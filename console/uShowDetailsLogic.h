#pragma once
// The rules of the object card fShowDetails: its columns over atm_list in
// four bands (general fields, a hidden fixed band, archives, cameras), the
// lookups of the reference columns, the three tick lists that choose the
// shown columns of a band, and the window state it keeps per user in HKCU.
// Works on the banded model that the card's list logic owns; knows no
// widgets. GUI thread.

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "grid/BandedModel.h"

class TShowDetailsLogic {
 public:
  // Below HKCU; the card's state sits in a sub-key named after the window.
  static constexpr const char* kStateKey = "Software\\ZelSoft\\MonitorTrelm";
  static const QString& Select();
  static const QStringList& LookUpSpecifiers();
  // The archive and camera fields in their channel order (1 to 32).
  static QStringList ArchiveFields();
  static QStringList CameraFields();

  // The bands the card's columns go to (band ids of the model).
  struct TBands {
    int general = 0;
    int fixed = 0;
    int archives = 0;
    int cameras = 0;
  };
  // Adds the archives and cameras bands after the two the list window
  // made, and every column, read-only, most of them hidden.
  static TBands BuildColumns(platform::grid::BandedModel& m, int generalBand, int fixedBand);
  // Captions of bands and columns from the translated texts.
  static void Localize(platform::grid::BandedModel& m, const TBands& bands);

  struct TTick {
    QString text;
    bool checked = false;
  };
  // One item per column of the band that the column chooser offers.
  static std::vector<TTick> TickItems(const platform::grid::BandedModel& m, int band);
  // Every column of the band with that caption takes the tick as its
  // visibility; then the band shows while any of its columns does.
  static void ApplyTick(platform::grid::BandedModel& m, int band, const QString& text,
                        bool checked);
  static void ShowBands(platform::grid::BandedModel& m, const TBands& bands);

  // What the card keeps between openings.
  struct TState {
    QRect geometry;
    int windowState = 0;  // Qt::WindowStates as a number
    int inspectorHeight = 0;
    QStringList columns;  // the grid's column arrangement, with each tag
  };
  static QStringList ColumnStates(const platform::grid::BandedModel& m);
  // True when anything was applied.
  static bool ApplyColumnStates(platform::grid::BandedModel& m, const QStringList& lines);
  // False with the registry's text.
  static bool SaveState(const QString& formName, const TState& state, QString* error = nullptr);
  // Nothing when the card was never closed (or its key cannot be read).
  static std::optional<TState> LoadState(const QString& formName);
};
