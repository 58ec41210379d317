#include "uCell.h"

#include <QColor>
#include <QPainter>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

#include "ado/Connection.h"
#include "uSqlDialect.h"

namespace {

struct TFixedCause {
  int bandTop;
  TColor color;
};

constexpr TColor clRed = RGBColor(255, 0, 0), clBlue = RGBColor(0, 0, 255),
                 clLime = RGBColor(0, 255, 0), clGray = RGBColor(128, 128, 128),
                 clSilver = RGBColor(192, 192, 192), clMaroon = RGBColor(128, 0, 0),
                 clSkyBlue = RGBColor(166, 202, 240), clFuchsia = RGBColor(255, 0, 255),
                 clBlack = RGBColor(0, 0, 0), clPurple = RGBColor(128, 0, 128);

// Causes 1 to 21.
constexpr TFixedCause kFixed[21] = {
    {1, clRed},     {4, clBlue},    {10, clLime},   {13, clGray}, {16, clSilver}, {16, clMaroon},
    {0, clSkyBlue}, {0, clBlue},    {0, clRed},     {0, clLime},  {0, clFuchsia}, {0, clSilver},
    {0, clBlack},   {0, clPurple},  {0, clSilver},  {0, clRed},   {0, clBlue},    {0, clLime},
    {0, clBlack},   {7, clSkyBlue}, {13, clFuchsia}};

QColor toQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Milliseconds times pixels per day first, so that whole and half pixels
// come out exact before they are rounded.
double pixels(const QDateTime& from, const QDateTime& to, double pixelsPerDay) {
  return static_cast<double>(from.msecsTo(to)) * pixelsPerDay / 86400000.0;
}

bool isFullHeight(int cId) { return cId >= 7 && cId <= 18; }

// The query's columns.
enum { kFaId, kBd, kEd, kFcId, kCbd, kCed, kCid };

}  // namespace

int RoundHalfEven(double value) {
  const double r = std::round(value);
  if (std::fabs(value - std::trunc(value)) == 0.5)
    return static_cast<int>(2 * std::round(value / 2));
  return static_cast<int>(r);
}

TCellPrm TCellPrm::Build(int maxCauseId, const std::vector<std::pair<int, QString>>& names) {
  TCellPrm p;
  const size_t n = maxCauseId >= 0 ? static_cast<size_t>(maxCauseId) + 1 : 0;
  p.BandTops.assign(n, 0);
  p.Colors.assign(n, 0);
  p.Names.assign(n, QString());
  for (const auto& [id, name] : names)
    if (id >= 0 && static_cast<size_t>(id) < n) p.Names[id] = name;
  for (size_t id = 1; id <= 21 && id < n; ++id) {
    p.BandTops[id] = kFixed[id - 1].bandTop;
    p.Colors[id] = kFixed[id - 1].color;
  }
  return p;
}

int TCellPrm::BandTop(int cId) const {
  if (cId >= 0 && static_cast<size_t>(cId) < BandTops.size()) return BandTops[cId];
  return BandTops.empty() ? 0 : BandTops[0];
}

TColor TCellPrm::Color(int cId) const {
  if (cId >= 0 && static_cast<size_t>(cId) < Colors.size()) return Colors[cId];
  return Colors.empty() ? 0 : Colors[0];
}

void TCell::Clear() {
  for (auto& f : fails_) f.Causes.clear();
  fails_.clear();
  marks_.clear();
  needsLoading_ = true;
  overflow_ = false;
}

void TCell::Load(QSqlQuery& query, int cellHeight, bool overflow, const TCellPrm& palette,
                 const QDateTime& windowEnd, const QDateTime& windowStart,
                 const QDateTime& columnBegin, const QDateTime& columnEnd, double pixelsPerDay) {
  if (!needsLoading_) return;
  overflow_ = overflow;
  palette_ = &palette;
  columnBegin_ = columnBegin;
  needsLoading_ = false;
  auto x = [&](const QDateTime& t) { return RoundHalfEven(pixels(columnBegin, t, pixelsPerDay)); };
  const auto endOf = [&] { return platform::ado::columnValue(query, kEd).toDateTime(); };

  // The cells of a run share the cursor: step back over failures that may
  // reach into this column, then forward past those that end before it.
  if (query.at() == QSql::BeforeFirstRow)
    query.first();
  else if (query.at() == QSql::AfterLastRow)
    query.last();
  if (query.isValid()) {
    while (query.at() > 0 && endOf() >= columnBegin) query.previous();
    while (query.isValid() && endOf() < columnBegin) query.next();
  }

  while (query.isValid() && platform::ado::columnValue(query, kBd).toDateTime() < columnEnd) {
    TFailAtm fail;
    fail.Id = query.value(kFaId).toInt();
    fail.Begin = platform::ado::columnValue(query, kBd).toDateTime();
    fail.End = std::min(endOf(), windowEnd);
    bool seen4 = false, seen5 = false, seen6 = false, seen21 = false;
    while (query.isValid() && query.value(kFaId).toInt() == fail.Id) {
      TFailCause c;
      c.fc_id = query.value(kFcId).toInt();
      c.Begin = platform::ado::columnValue(query, kCbd).toDateTime();
      c.End = std::min(platform::ado::columnValue(query, kCed).toDateTime(), windowEnd);
      c.c_id = query.value(kCid).toInt();
      const QDateTime b = std::max(c.Begin, columnBegin);
      const QDateTime e = std::min(c.End, columnEnd);
      if (!(e <= columnBegin || b >= columnEnd)) {
        c.Rect.Left = x(b);
        c.Rect.Right = x(e);
        if (c.Rect.Left == c.Rect.Right) ++c.Rect.Right;
      }
      if (isFullHeight(c.c_id)) {
        c.Rect.Top = 1;
        c.Rect.Bottom = palette.BandTop(6) + palette.BandHeight;
      } else {
        c.Rect.Top = palette.BandTop(c.c_id);
        c.Rect.Bottom = c.Rect.Top + palette.BandHeight;
        if (c.Rect.Left != 0 || c.Rect.Right != 0) {
          seen4 |= c.c_id == 4;
          seen5 |= c.c_id == 5;
          seen6 |= c.c_id == 6;
          seen21 |= c.c_id == 21;
        }
      }
      fail.Causes.push_back(c);
      query.next();
    }
    // Causes that share a band split it.
    for (auto& c : fail.Causes) {
      if (seen5 && seen6 && c.c_id == 5) --c.Rect.Bottom;
      if (seen5 && seen6 && c.c_id == 6) ++c.Rect.Top;
      if (seen4 && seen21 && c.c_id == 4) --c.Rect.Bottom;
      if (seen4 && seen21 && c.c_id == 21) ++c.Rect.Top;
    }
    fails_.push_back(std::move(fail));
  }

  TCellMark mark;
  mark.Begin = columnBegin;
  mark.End = columnEnd;
  mark.Rect = {0, 0, x(columnEnd), cellHeight - 1};
  marks_.push_back(mark);

  QDateTime edge;
  if (columnBegin < windowEnd && windowEnd <= columnEnd)
    edge = windowEnd;
  else if (columnBegin < windowStart && windowStart <= columnEnd)
    edge = windowStart;
  if (edge.isValid()) {
    TFailAtm pseudo;
    pseudo.Id = x(edge) - 1;
    fails_.push_back(std::move(pseudo));
  }
}

void TCell::Paint(QPainter& canvas, const QRect& cell, bool focused) const {
  const int ox = cell.left(), oy = cell.top();
  const QColor back = overflow_ ? QColor(255, 210, 210) : QColor(Qt::white);
  for (const auto& m : marks_) {
    const QRect r(QPoint(m.Rect.Left + ox, m.Rect.Top + oy),
                  QPoint(m.Rect.Right + ox - 1, m.Rect.Bottom + oy - 1));
    if (!r.isValid()) continue;
    if (focused) {
      canvas.fillRect(QRect(r.left(), r.top(), r.width(), 1), back);
      canvas.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), back);
      canvas.fillRect(QRect(r.left(), r.top(), 1, r.height()), back);
      canvas.fillRect(QRect(r.right(), r.top(), 1, r.height()), back);
    } else {
      canvas.fillRect(r, back);
    }
  }
  for (const auto& f : fails_) {
    // An overflowed cell shows only its background and the edge line.
    if (!overflow_ && palette_ != nullptr)
      for (const auto& c : f.Causes) {
        if (c.Rect.Left == c.Rect.Right) continue;
        canvas.fillRect(QRect(QPoint(c.Rect.Left + ox, c.Rect.Top + oy),
                              QPoint(c.Rect.Right + ox - 1, c.Rect.Bottom + oy - 1)),
                        toQColor(palette_->Color(c.c_id)));
      }
    if (f.IsEdge() && palette_ != nullptr)
      canvas.fillRect(QRect(ox + f.Id, cell.top(), palette_->MarkWidth, cell.height()), Qt::black);
  }
}

QString TCell::RowsSql(int acId, const QDateTime& from, const QDateTime& to, int limit) {
  const QString f = sqld::Stamp(from);
  const QString t = sqld::Stamp(to);
  return QString(
             "select fa.fa_id,fa.bd,fa.ed,fc_id,fc.bd as cbd,fc.ed as ced,fc.c_id"
             " from fail_atm as fa join fail_cause as fc on fc.fa_id=fa.fa_id"
             " where fa.ac_id=%1 and fa.ed>%2 and fa.bd<%3 and fc.ed>%2 and fc.bd<%3"
             " order by fa.bd,fc.bd,fa.fa_id,fc.fc_id limit %4")
      .arg(acId)
      .arg(f, t)
      .arg(limit);
}

QString TCell::NoRowsSql() {
  return "select fa.fa_id,fa.bd,fa.ed,fc_id,fc.bd as cbd,fc.ed as ced,fc.c_id"
         " from fail_atm as fa join fail_cause as fc on fc.fa_id=fa.fa_id where false";
}
