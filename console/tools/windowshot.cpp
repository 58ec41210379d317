// Opens one console window against a database, offscreen, and saves a
// picture of it: for the demo and for engineers checking a layout.
//   windowshot --connection <ADO string with catalog> --languages <folder>
//              --window fOptions --out <file.png>
//   windowshot ... --window fAbout|fLegend|fDateDlgEx|fDateTime|frDateFilter --out <file.png>
//   windowshot ... --window fEditPopUpMenu --out <file.png>
//              (the user's commands; two examples are written first when the
//              user has none)
//   windowshot ... --window fAtmFail|fFailDlg --out <file.png>
//   windowshot ... --window fCompoundFilter|fFailCount --out <file.png>
//   windowshot ... --window <reference table> --out <file.png> [--record <file.png>]
//              [--columns <file.png>]
//   windowshot ... --window fRequest|fShowDetails --out <file.png>
//   windowshot ... --window fView2 --display "<display settings text>"
//              --out <file.png> [--legend <file.png>]
//              [--refresh-after <seconds> --out2 <file.png>]
//   windowshot ... --window fView2 --display "<text>" --rights "<text>" --out <file.png>
//              --accept "<comment>" --object <ac_id> --journal <file.png>
//              --journal-after <file.png> --out2 <file.png> [--category <k>]
//   windowshot ... --window fAlarm --out <file.png>
//   windowshot ... --window fVideodata --object <ac_id> --out <file.png>
//              [--watch --out2 <file.png>]
// The control panel is placed and shown by the display settings as the main
// window does; --legend pictures its legend as its toolbar button opens it;
// with --refresh-after it then waits, restarts its reload as its check
// timer does and saves a second picture after the reload. With --accept the
// operator's part follows: a click on the object's lit alarm icon opens the
// panel's journal, every alarm is selected, the comment typed and "accept
// selected" clicked; the journal is pictured before and after, closed, and
// the panel pictured again once it has reloaded.
//   windowshot ... --window panels --display "<display settings text>"
//              --out <screen.png> [--history <file.png>]
// makes both panels through the form factory, places them by the display
// settings and saves the screen as they cover it (and the history panel
// alone).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ado/Connection.h"
#include "uAppData.h"
#include "uApplicationTexts.h"
#include "uBase.h"
#include "uEditPopUpMenu.h"
#include "uUserCommands.h"
#include "uGlobal.h"
#include "uGridTexts.h"
#include <QSqlQuery>

#include "machine/Machine.h"
#include "uAbout.h"
#include "uForms.h"
#include "uMessages.h"
#include "uRef.h"
#include "uRefRcd.h"
#include "uShowDetails.h"
#include "uRequest.h"
#include "uVslCol.h"
#include "uFormat.h"
#include "uProc.h"
#include "uCell.h"
#include "uDateDlgEx.h"
#include "uDateFilter.h"
#include "uDateTimeDlg.h"
#include "uLegend.h"
#include "uLegend2.h"
#include "uView2Paint.h"
#include "uMainMessages.h"
#include "uOptions.h"
#include "uView2.h"
#include "uView.h"
#include "uViewBar.h"
#include <QPainter>
#include "uView2Logic.h"
#include "uAlarm.h"
#include "grid/BandedView.h"
#include "uTileGrid.h"
#include "uVideodata.h"
#include "uView2AlarmLogic.h"
#include "ui18n.h"
#include "shotFailWindows.h"
#include "shotReportWindows.h"
#include "shotViewActions.h"
#include "shotCommon.h"

namespace {

using shot::runEvents;
using shot::save;
using shot::showAndSave;

void report(TfView2& panel, const QString& file) {
  QTextStream out(stdout);
  out << file << ": " << panel.Logic().CountCaption() << ", " << panel.Logic().TimeText()
      << Qt::endl;
}

QString categoryText(const TATMParam& t) {
  return QString("SKD %1, Cause1 %2, Cause2 %3, Cause3 %4, Cause4 %5, Cause21 %6, UPS %7, Hdwr %8")
      .arg(t.SKD).arg(t.Cause1).arg(t.Cause2).arg(t.Cause3).arg(t.Cause4).arg(t.Cause21)
      .arg(t.UPS).arg(t.Hdwr);
}

// The operator accepts the alarms of one lit icon of the object's tile.
int acceptOnTile(TfView2& panel, const QCommandLineParser& parser, QTextStream& err) {
  QTextStream out(stdout);
  const int object = parser.value("object").toInt();
  const auto& tiles = panel.Logic().Tiles();
  int index = -1;
  for (size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].AcId == object) index = int(i);
  if (index < 0) {
    err << "windowshot: no tile of object " << object << "\n";
    return 2;
  }
  TTileGrid* grid = panel.Grid();
  const int col = index % grid->ColCount();
  const int row = index / grid->ColCount();
  grid->SetTopRow(row);
  runEvents(200);
  const TATMParam before = tiles[size_t(index)];
  out << "tile of " << before.ObjectName << " before: " << categoryText(before) << Qt::endl;
  // A point of a lit icon with an active alarm.
  const QRect rect = grid->CellRect(col, row);
  const TConsoleGlobals& g = Globals();
  QPoint icon;
  int category = 0;
  for (int y = rect.top() + 1; y <= rect.bottom() && icon.isNull(); y += 2)
    for (int x = rect.left() + 1; x <= rect.right() && icon.isNull(); x += 2) {
      const int k = view2::GetTypeGrAlarm(
          g.IconSlots, view2::HitIcon(panel.TileGeometry(), g.IconColumns, g.IconRows, rect, x, y));
      const auto c = view2::AlarmCategory(before, k);
      if (parser.isSet("category") && k != parser.value("category").toInt()) continue;
      if (c && std::any_of(c->values.begin(), c->values.end(), [](qint32 v) { return v > 0; })) {
        icon = QPoint(x, y);
        category = k;
      }
    }
  if (icon.isNull()) {
    err << "windowshot: the tile of object " << object << " shows no active alarm\n";
    return 2;
  }
  out << "click on the icon of alarm category " << category << Qt::endl;
  const auto saveTile = [&](const QString& file) {
    if (file.isEmpty() || grid->viewport()->grab(rect).save(file, "PNG")) return true;
    err << "windowshot: cannot write " << file << "\n";
    return false;
  };
  if (!saveTile(parser.value("tile-before"))) return 1;
  int rc = 0;
  bool opened = false;
  QTimer::singleShot(300, &panel, [&] {
    auto* journal = dynamic_cast<TfAlarm*>(panel.findChild<QWidget*>("fAlarm"));
    if (journal == nullptr || !journal->isVisible()) return;
    opened = true;
    runEvents(200);
    if (!save(*journal, parser.value("journal"), err)) rc = 1;
    // Right click on the grid, "select all" in its menu.
    journal->findChild<QAction*>("actSelectAllRecords")->trigger();
    auto* memo = journal->findChild<QPlainTextEdit*>("cxMemoComment");
    memo->setFocus();
    // Typed key by key; the test library's key clicks know only ASCII.
    for (const QChar ch : parser.value("accept")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(memo, &press);
      QCoreApplication::sendEvent(memo, &release);
    }
    QTest::mouseClick(journal->findChild<QPushButton*>("btnCloseSelected"), Qt::LeftButton);
    runEvents(300);
    out << "journal: " << journal->logic().qRef().recordCount() << " alarms, accepted by "
        << g.PersonName << Qt::endl;
    if (!save(*journal, parser.value("journal-after"), err)) rc = 1;
    journal->close();
  });
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, icon);
  if (!opened) {
    err << "windowshot: the journal did not open\n";
    return 1;
  }
  runEvents(300);
  const TATMParam& after = panel.Logic().Tiles()[size_t(index)];
  out << "tile of " << after.ObjectName << " after: " << categoryText(after) << Qt::endl;
  grid->SetTopRow(row);
  runEvents(200);
  if (!saveTile(parser.value("tile-after"))) return 1;
  if (!save(panel, parser.value("out2"), err)) return 1;
  report(panel, parser.value("out2"));
  return rc;
}

// The display settings of --display on this screen; false (told on err)
// when they are not taken.
bool displaySettings(const QCommandLineParser& parser, TDisplaySettings& s, QTextStream& err) {
  TMainMessages messages;
  s = messages.Apply48(parser.value("display"), QGuiApplication::primaryScreen()->size());
  if (s.handled && s.error.isEmpty()) return true;
  err << "windowshot: display settings not taken: " << s.error << "\n";
  return false;
}

// The control panel as the display settings place and show it.
int shootPanel(const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  TDisplaySettings s;
  if (!displaySettings(parser, s, err)) return 2;
  if (parser.isSet("rights")) TMainMessages::Apply49(parser.value("rights"));
  TfView2 panel(dm);
  const TPanelPlacement& p = s.controlPanel;
  panel.setGeometry(p.left.value_or(0), p.top.value_or(0), p.width.value_or(panel.width()),
                    p.height.value_or(panel.height()));
  panel.ReProcessResolution();
  if (s.frameRate) panel.SetFrameRate(*s.frameRate);
  if (s.warnLive) panel.SetWarnBeforeLive(*s.warnLive);
  if (!showAndSave(panel, 300, parser.value("out"), err)) return 1;
  report(panel, parser.value("out"));
  if (parser.isSet("legend")) {
    TfLegend2 legend(panel.Pictures());
    // Large enough for every line of both lists.
    legend.resize(460, 760);
    if (!showAndSave(legend, 100, parser.value("legend"), err)) return 1;
  }
  if (parser.isSet("accept")) return acceptOnTile(panel, parser, err);
  if (!parser.isSet("refresh-after")) return 0;
  runEvents(parser.value("refresh-after").toInt() * 1000);
  const int reloads = panel.Reloads();
  panel.RestartReload();
  QElapsedTimer t;
  t.start();
  while (panel.Reloads() == reloads && t.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  runEvents(300);
  if (!save(panel, parser.value("out2"), err)) return 1;
  report(panel, parser.value("out2"));
  return 0;
}

// Both panels beside each other, as the display settings place them.
int shootPanels(const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  TDisplaySettings s;
  if (!displaySettings(parser, s, err)) return 2;
  const QSize screen = QGuiApplication::primaryScreen()->size();
  QString error;
  RegisterView2Form(dm);
  RegisterViewForm(dm);
  QWidget* control = nullptr;
  QWidget* history = nullptr;
  if (!uForms::ExecCmd("fView2", control, error) || !uForms::ExecCmd("fView", history, error)) {
    err << "windowshot: " << error << "\n";
    return 2;
  }
  auto place = [](QWidget* w, const TPanelPlacement& p) {
    // As the main window places them: a narrow place is kept (uMain).
    if (p.width && *p.width < w->minimumWidth()) w->setMinimumWidth(*p.width);
    w->setGeometry(p.left.value_or(0), p.top.value_or(0), p.width.value_or(w->width()),
                   p.height.value_or(w->height()));
    if (p.visible) w->setVisible(*p.visible);
  };
  place(control, s.controlPanel);
  uForms::ControlPanel()->ReProcessResolution();
  place(history, s.historyPanel);
  uForms::HistoryPanel()->SetControlPanelRefresh([] { uForms::ControlPanel()->UpdateView(); });
  uForms::HistoryPanel()->RefreshView(false);
  runEvents(500);
  QImage picture(screen, QImage::Format_ARGB32);
  picture.fill(QColor(58, 110, 165));
  {
    QPainter p(&picture);
    for (QWidget* w : {control, history})
      if (w->isVisible()) p.drawPixmap(w->pos(), w->grab());
  }
  int rc = picture.save(parser.value("out"), "PNG") ? 0 : 1;
  auto* view = dynamic_cast<TfView*>(history);
  if (view != nullptr) {
    QTextStream out(stdout);
    out << parser.value("out") << ": " << view->logic().qRef().recordCount() << " objects, "
        << view->StatusBar()->Text(8) << " failing now, " << view->StatusBar()->Text(10) << " %"
        << Qt::endl;
  }
  if (parser.isSet("history") && !save(*history, parser.value("history"), err)) rc = 1;
  uForms::FreeForms();
  return rc;
}

// A reference list of the form factory, with its inspector open, and
// optionally its record editor or its column dialog.
int shootReference(const QString& name, const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  RegisterReferenceForms(dm);
  QWidget* made = nullptr;
  QString error;
  if (!uForms::ExecCmd(name, made, error) || made == nullptr) {
    err << "windowshot: " << error << "\n";
    return 2;
  }
  auto* ref = dynamic_cast<TfRef*>(made);
  shot::sendFinishedStartUp(*made);
  made->resize(900, 460);
  made->show();
  // The inspector opens as the operator opens it: Ctrl+I in the grid.
  if (ref != nullptr) QTest::keyClick(ref->gv(), Qt::Key_I, Qt::ControlModifier);
  runEvents(200);
  int rc = save(*made, parser.value("out"), err) ? 0 : 1;
  if (ref != nullptr && parser.isSet("record")) {
    TfRefRcd& editor = RecordEditor(ref);
    editor.ShowFor(ref->logic().vg(), ref);
    runEvents(200);
    if (!save(editor, parser.value("record"), err)) rc = 1;
    editor.hide();
  }
  if (ref != nullptr && parser.isSet("menu")) {
    // The header menu as a right click on the second shown column opens it.
    const int shown = std::min(1, ref->gv()->model()->columnCount() - 1);
    QMenu* menu = ref->HeaderMenu(ref->gv(), ref->gv()->modelColumn(shown));
    menu->popup(ref->mapToGlobal(QPoint(120, 40)));
    runEvents(200);
    if (!save(*menu, parser.value("menu"), err)) rc = 1;
    menu->hide();
  }
  if (ref != nullptr && parser.isSet("columns")) {
    TfVslCol& dialog = VslColDialog(ref);
    dialog.Load(ref->logic().gv());
    if (!showAndSave(dialog, 200, parser.value("columns"), err)) rc = 1;
  }
  uForms::FreeForms();
  return rc;
}

// The alarm journal as the main window opens it by name, or the pictures
// and clips of one object as the control panel opens them.
int shootJournal(const QString& name, const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  std::unique_ptr<TfRef> form;
  if (name == "fAlarm")
    form = std::make_unique<TfAlarm>(dm);
  else
    form = std::make_unique<TfVideodata>(dm, parser.value("object").toInt());
  shot::sendFinishedStartUp(*form);
  form->resize(1000, 480);
  if (!showAndSave(*form, 300, parser.value("out"), err)) return 1;
  auto* files = dynamic_cast<TfVideodata*>(form.get());
  if (files == nullptr || !parser.isSet("watch")) return 0;
  // The operator picks the first file to watch and asks for all of its alarm.
  const auto& q = files->logic().qRef();
  for (int r : files->logic().gv().filteredRecords())
    if (q.originalValue(r, "status_id").toInt() == 2) {
      files->logic().gv().focusRecord(r);
      files->gv()->sync();
      files->logic().qRef().setCurrent(r);
      files->updateActions();
      QAction* all = files->findChild<QAction*>("actWatchAll");
      (all->isEnabled() ? all : files->findChild<QAction*>("actWatch"))->trigger();
      QTextStream(stdout) << "watched the files of the alarm of " << q.originalValue(r, "fail_date")
                                                                          .toDateTime()
                                                                          .toString("dd.MM.yyyy hh:mm:ss")
                          << Qt::endl;
      break;
    }
  runEvents(300);
  return save(*form, parser.value("out2"), err) ? 0 : 1;
}

// The objects window as the main window opens it, and the object card on
// the first object with its cameras shown, as the panels open it.
int shootObjects(const QString& name, const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  std::unique_ptr<QWidget> form;
  if (name == "fRequest") {
    auto objects = std::make_unique<TfRequest>(dm);
    shot::sendFinishedStartUp(*objects);
    objects->resize(1000, 520);
    form = std::move(objects);
  } else {
    auto card = std::make_unique<TfShowDetails>(dm);
    QSqlQuery first(dm.cBase().database());
    if (first.exec("select id from atm_list order by id limit 1") && first.next())
      card->ObjectId = first.value(0).toInt();
    card->resize(1100, 560);
    card->show();
    runEvents(100);
    for (int i = 0; i < 4 && i < card->cbVslCam()->count(); ++i)
      card->cbVslCam()->item(i)->setCheckState(Qt::Checked);
    // The tab of the camera columns just ticked.
    card->pcVslFlds()->setCurrentWidget(card->cbVslCam());
    form = std::move(card);
  }
  form->show();
  runEvents(200);
  return save(*form, parser.value("out"), err) ? 0 : 1;
}

// The small windows, as their owners fill and show them.
int shootSmall(const QString& name, const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  QString error;
  std::unique_ptr<QWidget> form;
  if (name == "fAbout") {
    // What start-up would have set: the version of this build and the user.
    TConsoleGlobals& g = Globals();
    int major = 0, minor = 0, release = 0, build = 0;
    if (CPr::GetFileVersion(QCoreApplication::applicationFilePath(), major, minor, release, build))
      g.VersionText = FormatText(Txt(814), {major, minor, release, build});
    g.UserName = QString::fromStdString(platform::machineUserName());
    form = std::make_unique<TfAbout>();
  } else if (name == "fLegend") {
    // The history panel lists the causes in their colours.
    auto legend = std::make_unique<TfLegend>();
    std::vector<std::pair<int, QString>> names;
    QSqlQuery q(dm.cBase().database());
    if (q.exec("select c_id, CauseName from causes order by c_id"))
      while (q.next()) names.emplace_back(q.value(0).toInt(), q.value(1).toString());
    const TCellPrm prm = TCellPrm::Build(names.empty() ? 0 : names.back().first, names);
    for (const auto& [id, text] : names) legend->AddItem(text, WinColor(prm.Color(id)));
    legend->resize(380, 520);
    form = std::move(legend);
  } else if (name == "fDateDlgEx") {
    auto dialog = std::make_unique<TfDateDlgEx>(dm);
    dialog->Caption = "Количество сбоев";
    form = std::move(dialog);
  } else if (name == "fDateTime") {
    auto dialog = std::make_unique<TfDateTime>();
    dialog->Prepare(Txt(402), "Перейти к дате:", QDateTime::currentDateTime());
    form = std::move(dialog);
  } else if (name == "frDateFilter") {
    auto frame = std::make_unique<TfrDateFilter>();
    frame->SetInit(Txt(368), QDate::currentDate().addDays(-7), QDate::currentDate());
    frame->resize(360, frame->sizeHint().height());
    form = std::move(frame);
  } else if (name == "fEditPopUpMenu") {
    std::vector<TUserCommand> commands;
    const std::vector<TUserCommand> examples{
        {"Ping", "C:\\Windows\\system32\\ping.exe", "-t <ip>"},
        {"Telnet", "C:\\Windows\\system32\\telnet.exe", "<ip> 23"}};
    if ((!userCommands::Load(commands) || commands.empty()) &&
        !userCommands::Save(examples, error))
      err << "windowshot: the example commands were not written: " << error << "\n";
    auto editor = std::make_unique<TfEditPopUpMenu>();
    editor->resize(620, 300);
    form = std::move(editor);
  } else {
    err << "windowshot: unknown window " << name << "\n";
    return 2;
  }
  return showAndSave(*form, 100, parser.value("out"), err) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Saves an offscreen picture of one console window.");
  parser.addHelpOption();
  parser.addOption({"connection", "ADO connection string of the console's database.", "text"});
  parser.addOption({"languages", "The language folder of the console's texts.", "folder"});
  parser.addOption({"window",
                    "The window to show: fOptions, fView2, panels, fAlarm, fVideodata, fAbout, fLegend, fDateDlgEx,"
                    " fDateTime, frDateFilter, fEditPopUpMenu, fViewDev.",
                    "name", "fOptions"});
  parser.addOption({"tab", "The tab to show first.", "index", "0"});
  parser.addOption({"out", "The PNG file to write.", "file"});
  parser.addOption({"display", "fView2, panels: the display settings text (code 48).", "text"});
  parser.addOption({"legend", "fView2: the PNG file of the panel's legend.", "file"});
  parser.addOption({"history", "panels: the PNG file of the history panel alone.", "file"});
  parser.addOption({"refresh-after", "fView2: seconds before the second picture.", "seconds"});
  parser.addOption({"out2", "fView2: the PNG file after the reload.", "file"});
  parser.addOption({"record", "A reference list: the PNG file of its record editor.", "file"});
  parser.addOption({"columns", "A reference list: the PNG file of its column dialog.", "file"});
  parser.addOption({"menu", "A reference list: the PNG file of its grid header menu.", "file"});
  parser.addOption({"rights", "fView2: the rights text (code 49): archive flag;person.", "text"});
  parser.addOption({"accept", "fView2: accept the object's alarms with this comment.", "text"});
  parser.addOption({"object", "fView2, fVideodata: the object (ac_id).", "id"});
  parser.addOption({"journal", "fView2 --accept: the PNG file of the journal.", "file"});
  parser.addOption({"journal-after", "fView2 --accept: the journal after accepting.", "file"});
  parser.addOption({"watch", "fVideodata: watch the files of the first alarm, picture again (--out2)."});
  parser.addOption({"category", "fView2 --accept: the alarm category (1 to 9) to click.", "k"});
  parser.addOption({"tile-before", "fView2 --accept: the PNG file of the tile before.", "file"});
  parser.addOption({"tile-after", "fView2 --accept: the PNG file of the tile after.", "file"});
  QTextStream err(stderr);
  QString why;
  if (!parser.parse(app.arguments()))
    why = parser.errorText();
  else if (parser.isSet("help"))
    parser.showHelp(0);
  else if (!parser.positionalArguments().isEmpty())
    why = "unexpected argument " + parser.positionalArguments().first();
  else if (!parser.isSet("connection") || !parser.isSet("out"))
    why = "--connection and --out are required";
  if (!why.isEmpty()) {
    err << "windowshot: " << why << "\n" << parser.helpText();
    return 2;
  }

  // The texts the console puts in place at its start, the grids' too.
  setI18n(std::make_unique<Ti18n>("camrelay_m", parser.value("languages"), true));
  TApplicationTexts texts;
  Glb::InitGlobals(QDir::temp().filePath("windowshot"));
  AppData::LoadParams();

  if (parser.value("window") == "fView2") return shootPanel(parser, err);
  if (parser.value("window") == "panels") return shootPanels(parser, err);
  if (parser.value("window") == "fAlarm" || parser.value("window") == "fVideodata")
    return shootJournal(parser.value("window"), parser, err);
  if (parser.value("window") == "fRequest" || parser.value("window") == "fShowDetails")
    return shootObjects(parser.value("window"), parser, err);
  if (IsFailWindowShot(parser.value("window")))
    return ShootFailWindow(parser.value("window"), parser, err);
  if (IsViewActionsShot(parser.value("window"))) return ShootViewActions(parser, err);
  if (IsReportWindowShot(parser.value("window")))
    return ShootReportWindow(parser.value("window"), parser, err);
  if (uForms::FindReferenceTable(parser.value("window")) != nullptr)
    return shootReference(parser.value("window"), parser, err);
  if (parser.value("window") != "fOptions") return shootSmall(parser.value("window"), parser, err);

  platform::ado::Connection connection;
  QString error;
  if (!connection.open(parser.value("connection"), &error)) {
    err << "windowshot: cannot connect: " << error << "\n";
    return 1;
  }
  if (parser.value("window") != "fOptions") {
    err << "windowshot: unknown window " << parser.value("window") << "\n";
    return 2;
  }
  TfOptions form(connection.database());
  form.show();
  if (auto* tabs = form.findChild<QTabWidget*>())
    tabs->setCurrentIndex(parser.value("tab").toInt());
  QApplication::processEvents();
  return save(form, parser.value("out"), err) ? 0 : 1;
}
