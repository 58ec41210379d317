#include "uPanelWidgets.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

#include "uView2Bar.h"
#include "ui18n.h"

QToolButton* PanelButton(QWidget* parent, const char* name, const QString& text, bool check) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setCheckable(check);
  b->setAutoRaise(true);
  return b;
}

void FillFilterList(QComboBox& list, TdmBase& dm) {
  const int remembered = list.currentIndex();
  const QSignalBlocker block(&list);
  list.clear();
  for (int text = 127; text <= 135; ++text) list.addItem(Txt(text), 0);
  for (const auto& item : view2::CompoundFilters(dm)) list.addItem(item.name, item.cfId);
  list.setMaxVisibleItems(list.count());
  list.setCurrentIndex(remembered >= 0 && remembered < list.count() ? remembered : 0);
}
