/*
 * Builds the about dialog in one pass: the picture spans the first three rows of a grid, the texts
 * stand beside it and the OK button below. The texts are read while the constructor runs, so a
 * later change of language or user does not reach a box already made.
 */
#include "uAbout.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "uAppData.h"
#include "uGlobal.h"
#include "ui18n.h"

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

QIcon ProgramIcon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon); }

TfAbout::TfAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("fAbout");
  setWindowTitle(Txt(402) + " " + "Monitor ZRN - version 3.0");
  const TConsoleGlobals& g = Globals();
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setObjectName("ProgramIcon");
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  grid->addWidget(icon, 0, 0, 3, 1);
  grid->addWidget(label(this, "ProductName", Txt(405)), 0, 1, 1, 2);
  grid->addWidget(label(this, "lbVersion", g.VersionText + " (" + AppData::AboutText() + ")"), 1,
                  1, 1, 2);
  grid->addWidget(label(this, "lbComments", Txt(405)), 2, 1, 1, 2);
  grid->addWidget(label(this, "Label1", Txt(407)), 3, 1);
  grid->addWidget(label(this, "lbUser", g.UserName), 3, 2);
  // The group row is filled and placed but hidden: a hidden widget takes no room in the grid, yet
  // can still be found by its object name.
  QLabel* groupCaption = label(this, "Label2", Txt(408));
  QLabel* group = label(this, "lbGroup", Glb::GetTitle());
  groupCaption->hide();
  group->hide();
  grid->addWidget(groupCaption, 4, 1);
  grid->addWidget(group, 4, 2);
  auto* ok = new QPushButton(Txt(409), this);
  ok->setObjectName("btOk");
  // Enter presses the default button, which closes the box through accept.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(ok, 5, 1, 1, 2, Qt::AlignRight);
}
