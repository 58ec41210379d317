#include "uPanelPictures.h"

#include <QDir>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

QString PanelPicturesFolder() { return qEnvironmentVariable(kPanelPicturesVariable); }

bool SavePanelPictures(const QString& folder, const QList<QWidget*>& panels) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  QByteArray list;
  for (QWidget* panel : panels) {
    if (panel == nullptr || !panel->isVisible()) continue;
    const QString name = panel->objectName();
    if (!panel->grab().save(QDir(folder).filePath(name + ".png"))) return false;
    const QRect g = panel->geometry();
    list += QStringLiteral("%1 %2 %3 %4 %5\n")
                .arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toUtf8();
  }
  QSaveFile file(QDir(folder).filePath("panels.txt"));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(list);
  return file.commit();
}
