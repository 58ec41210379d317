// TfRef's layouts: the inspector's rows, the grid's columns and bands, the
// splitter, each as name=value lines of one section of the layout store.
#include <QHeaderView>
#include <QSplitter>
#include <algorithm>

#include "grid/BandedView.h"
#include "grid/VerticalGrid.h"
#include "uGridTexts.h"
#include "uRef.h"
#include "uRefLayout.h"

namespace pg = platform::grid;

namespace {

// A stored width beyond any screen would push the grid out of the window.
constexpr int kMaxInspectorWidth = 2000;

struct TSection {
  const char* name;
  bool (TfRef::*store)(bool, QStringList&);
};

constexpr TSection kSections[] = {{"vg", &TfRef::StoreInspector},
                                  {"gRef", &TfRef::StoreGrid},
                                  {"spInspector", &TfRef::StoreSplitter}};

QString valueOf(const QStringList& lines, const QString& name) {
  for (const QString& l : lines)
    if (l.startsWith(name + "=")) return l.mid(name.size() + 1);
  return QString();
}

}  // namespace

void TfRef::LoadParams() {
  if (!storer_) SetLayoutStore(TStorer::ForForm(objectName(), QString()));
}

void TfRef::loadLayouts(bool columnsOnly) {
  if (!storer_) return;
  layoutsRead_ = true;
  bool gridLoaded = false;
  for (const TSection& s : kSections) {
    if (columnsOnly && s.store == &TfRef::StoreSplitter) continue;
    QStringList lines;
    bool applied = storer_->Load(s.name, lines) && (this->*s.store)(true, lines);
    // A user grid layout that no longer fits the grid gives way to the default.
    if (!applied && s.store == &TfRef::StoreGrid)
      applied = storer_->LoadDefault(s.name, lines) && (this->*s.store)(true, lines);
    if (!applied) continue;
    layoutsLoaded_ = true;
    gridLoaded = gridLoaded || s.store == &TfRef::StoreGrid;
  }
  if (!gridLoaded) gv_->fitColumns();
}

void TfRef::SaveLayouts() {
  if (!layoutsWritable() || layoutsSaved_) return;
  layoutsSaved_ = true;
  for (const TSection& s : kSections) {
    QStringList lines;
    if ((this->*s.store)(false, lines)) storer_->Save(s.name, lines);
  }
}

bool StoreGridLayout(pg::BandedView& view, pg::BandedModel& m, bool load, QStringList& lines,
                     bool inserts) {
  if (!load) {
    if (m.columnCount() == 0) return false;
    lines = m.storeLayout();
    lines << QString("bandHeaders=%1").arg(int(view.bandHeadersVisible()))
          << QString("newItemRow=%1").arg(int(view.newItemRowVisible()))
          << QString("footer=%1").arg(int(view.footerVisible()))
          << QString("groupByBox=%1").arg(int(view.groupByBoxVisible()))
          << QString("summarySelected=%1").arg(int(m.summarySelectedOnly()))
          << "font=" + view.font().toString();
    return true;
  }
  if (!m.restoreLayout(lines)) return false;
  view.setBandHeadersVisible(valueOf(lines, "bandHeaders") == "1");
  // Options a layout of an older build does not carry stay as they are.
  if (const QString v = valueOf(lines, "newItemRow"); !v.isEmpty())
    view.setNewItemRowVisible(v == "1" && inserts, GridText(TGridText::GridNewItemRow));
  if (const QString v = valueOf(lines, "footer"); !v.isEmpty()) view.setFooterVisible(v == "1");
  if (const QString v = valueOf(lines, "groupByBox"); !v.isEmpty()) {
    view.setGroupByBoxHint(GridText(TGridText::GridGroupByBoxHint));
    view.setGroupByBoxVisible(v == "1");
  }
  if (const QString v = valueOf(lines, "summarySelected"); !v.isEmpty())
    m.setSummarySelectedOnly(v == "1");
  QFont font;
  if (const QString v = valueOf(lines, "font"); !v.isEmpty() && font.fromString(v)) {
    view.setFont(font);
    view.horizontalHeader()->setFont(font);
  }
  return true;
}

bool TfRef::StoreGrid(bool load, QStringList& lines) {
  return StoreGridLayout(*gv_, logic_->gv(), load, lines, !IsReadOnly(QString()));
}

bool TfRef::LoadGridSection(const QString& section, pg::BandedView& view, pg::BandedModel& model) {
  const bool inserts = !IsReadOnly(QString());
  QStringList lines;
  const bool applied =
      storer_ && ((storer_->Load(section, lines) &&
                   StoreGridLayout(view, model, true, lines, inserts)) ||
                  (storer_->LoadDefault(section, lines) &&
                   StoreGridLayout(view, model, true, lines, inserts)));
  if (!applied) view.fitColumns();
  return applied;
}

void TfRef::SaveGridSection(const QString& section, pg::BandedView& view, pg::BandedModel& model) {
  QStringList lines;
  if (layoutsWritable() && StoreGridLayout(view, model, false, lines, !IsReadOnly(QString())))
    storer_->Save(section, lines);
}

bool TfRef::layoutsWritable() const {
  // A window that never started, or whose stored layouts could not be read,
  // would write its defaults over the operator's layouts.
  return storer_ && !InitPending() && !storer_->ReadFailed();
}

bool TfRef::StoreInspector(bool load, QStringList& lines) {
  pg::VerticalGridModel& m = logic_->vg();
  bool applied = false;
  for (int i = 0; i < m.rowCount(); ++i) {
    pg::InspectorRow& row = m.row(i);
    const QString name = "row." + row.fieldName;
    if (!load) {
      lines << name + "=" + QString::number(int(row.visible));
      continue;
    }
    const QString v = valueOf(lines, name);
    if (v.isEmpty()) continue;
    row.visible = v == "1";
    applied = true;
  }
  if (applied) vg_->rebuild();
  return load ? applied : m.rowCount() > 0;
}

bool TfRef::StoreSplitter(bool load, QStringList& lines) {
  if (!load) {
    lines << QString("open=%1").arg(int(InspectorOpen()))
          << QString("width=%1").arg(inspectorWidth_);
    return true;
  }
  const QString open = valueOf(lines, "open");
  if (open.isEmpty()) return false;
  bool ok = false;
  const int width = valueOf(lines, "width").toInt(&ok);
  if (ok && width > spInspector_->handleWidth())
    inspectorWidth_ = std::min(width, kMaxInspectorWidth);
  setSplitterOpen(spInspector_, open == "1");
  return true;
}

bool TfRef::storeSection(const QString& section, bool load, QStringList& lines) {
  for (const TSection& s : kSections)
    if (section.compare(s.name, Qt::CaseInsensitive) == 0) return (this->*s.store)(load, lines);
  return false;
}
