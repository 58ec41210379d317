#include "uApplicationTexts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

#include "grid/BandedView.h"
#include "uGridTexts.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// The grid's texts that each view holds for itself; min and max have no
// text of their own and keep the library's.
void localizeView(pg::BandedView& view) {
  view.setFilterBoxTexts(GridText(TGridText::FilterBoxAll), GridText(TGridText::FilterBoxCustom));
  for (auto [kind, text] : {std::pair{pg::SummaryKind::None, TGridText::SummaryNone},
                            {pg::SummaryKind::Sum, TGridText::SummarySum},
                            {pg::SummaryKind::Count, TGridText::SummaryCount},
                            {pg::SummaryKind::Average, TGridText::SummaryAverage}})
    view.setSummaryText(kind, GridText(text));
}

}  // namespace

TApplicationTexts::TApplicationTexts(const QString& qtFolder) {
  PatchDialogTexts(i18n(), false);
  LocalizeGridTexts(i18n());
  // Watching the application reaches every grid, whichever window made it.
  QCoreApplication::instance()->installEventFilter(this);
  // Widgets take the default locale when made: without it a date editor
  // and its calendar would follow the machine's locale, not the console's.
  QLocale::setDefault(LanguageLocale());
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(LanguageLocale(), "qtbase", "_", qtFolder) &&
      QCoreApplication::installTranslator(translator.get()))
    qt_ = std::move(translator);
}

TApplicationTexts::~TApplicationTexts() {
  if (qt_) QCoreApplication::removeTranslator(qt_.get());
  QLocale::setDefault(previous_);
}

QString TApplicationTexts::QtTranslationsFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool TApplicationTexts::eventFilter(QObject* watched, QEvent* event) {
  // A grid is polished once, before it is first shown.
  if (event->type() == QEvent::Polish)
    if (auto* view = dynamic_cast<pg::BandedView*>(watched)) localizeView(*view);
  return QObject::eventFilter(watched, event);
}
