// Widget tests of the main window: start-up, the panel, the field exchange,
// the settings store, the result list and the route selector.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTableView>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/CText.h"
#include "shell/window/Commands.h"
#include "shell/window/Icons.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/MessageBox.h"
#include "shell/window/ResultModel.h"
#include "results/Queries.h"
#include "results/RecentSearches.h"
#include "search/Search.h"
#include "shell/window/Application.h"
#include "shell/window/Settings.h"
#include "shell/window/SettingsFile.h"
#include "shell/map/MapLink.h"
#include "shell/window/SpinButton.h"
#include "shell/window/TravelGroup.h"
#include "shell/window/AvoidedPortalsDlg.h"
#include "shell/window/WayfindDlg.h"
#include "tests/shell/window/WindowTestSupport.h"

using namespace wayfind;
using namespace wayfind::shell;
using namespace wayfind::shell::testing;

namespace {

// Labels in picker order: "Alder Aluvian Town", "Alder Lifestone",
// "Alder Meeting Hall", "Birch Gharu'ndim Town", "Cave Gate Portal to Elm",
// "Odd Marker". Cave Gate's exit (10.0N, 11.0W) lies 21 west of Alder.
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Alder,TownA,10.0N,10.0E,,,,Market town
Birch,TownG,10.0N,20.0E,,,,
Lifestone,,10.0N,12.0E,,,,
Cave Gate,Elm,15.0S,30.0e,10.0N,11.0W,Level 5,Old cave portal
Meeting Hall,,11.0N,10.0E,,,,Hall
Odd Marker,Dungeon,5.0N,5.0Q,,,,
)";

// Catalogue indices count the data rows of kWorld from 0 and differ from picker rows, which follow
// the sorted labels: Birch is index 1 but row 3, Cave Gate is index 3 but row 4. Pick takes a row,
// while PickSource, PickDestination and AddPortalActions take an index.
constexpr LocIdx kAlder = 0, kBirch = 1, kLifestone = 2, kCaveGate = 3;

// Puts bytes in the store without going through WriteSettings, so a test can start from damaged or
// odd content. The file is closed when the function returns, so a following ReadSettings sees the
// whole text. A failed QVERIFY leaves only this helper; the calling test runs on.
void WriteRawSettings(const QByteArray& bytes) {
  RemoveSettings();
  QFile file(SettingsFile());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

//! A window started on `csv` with `settings`, as process start-up makes it.
class Started {
 public:
  // Runs the start-up steps in the order the window needs: data file on disk, path set, settings
  // applied, then OnInitDialog, which loads the file and fills the controls from both. A
  // MessageLog meant to catch start-up messages has to be created before this object.
  explicit Started(const char* csv = kWorld, const StoredSettings& settings = {}) {
    const QString path = m_dir.filePath("Locations.csv");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(csv);
    // The QFile object lives until the constructor ends, so without this close the written text
    // could still sit in its buffer when OnInitDialog reads the file.
    file.close();
    m_pDlg = std::make_unique<CWayfindDlg>();
    m_pDlg->SetLocationsFile(path.toStdString());
    // Both panels on the first line, as after a run that left them there
    // (a first start picks two different towns instead).
    StoredSettings started = settings;
    // Only when both remembered places are empty does the fixture add one, so a test that passes
    // either of them keeps exactly what it passed. Because of this line a window's settings can
    // differ from the ones handed in; windowSettingsRoundTrip copies the value back for that
    // reason.
    if (started.m_szLastSource.empty() && started.m_szLastDestination.empty())
      started.m_szLastDestination = EncodePlace({"Alder Aluvian Town", "", "", std::nullopt, std::nullopt});
    // Has to come before OnInitDialog: the check marks, the pressed link button and the tied lines
    // seen after start-up come from these values.
    m_pDlg->ApplySettingsValues(started);
    m_pDlg->OnInitDialog();
  }
  // Hands out a non-const window from a const object, so tests can declare "const Started dlg" and
  // still change the window. The const protects only the ownership.
  CWayfindDlg& operator*() const { return *m_pDlg; }
  CWayfindDlg* operator->() const { return m_pDlg.get(); }
  CWayfindDlg* get() const { return m_pDlg.get(); }

 private:
  // Declared before the window so that it is destroyed after it: the folder with the data file
  // stays in place for as long as the window exists.
  QTemporaryDir m_dir;
  std::unique_ptr<CWayfindDlg> m_pDlg;
};

// Acts as a user's choice in a combo. The row is a position in the picker, not a catalogue index.
void Pick(CWayfindDlg& dlg, const char* combo, int row) {
  auto* picker = Find<CLocationCombo>(&dlg, combo);
  picker->setCurrentIndex(row);
  // setCurrentIndex does not emit activated, which Qt keeps for the user's own choice, so the
  // signal is sent by hand. Without it, handlers bound to activated would not run and the panel
  // would keep its old values.
  emit picker->activated(row);
}

// Replaces the text key by key, so textEdited fires once for each character: typing "13" lets the
// handlers see "1" and then "13". The clear before it does not emit textEdited.
void Type(CWayfindDlg& dlg, const char* edit, const QString& text) {
  auto* field = Find<QLineEdit>(&dlg, edit);
  field->clear();
  QTest::keyClicks(field, text);
}

// Reads one column's display text in the model's own row order, which lets a single comparison
// check content, order and row count together.
QStringList Cells(const CResultModel* model, int column) {
  QStringList texts;
  for (int r = 0; r < model->rowCount(); ++r) texts << model->index(r, column).data().toString();
  return texts;
}

//! Two found routes in result order: element 0 the longer (Alder, Cave Gate,
//! Birch), element 1 the shorter (Alder, Birch).
SearchResult TwoRoutes() {
  SearchResult result;
  CRouteList routes;
  // The routes hold catalogue indices. The distances given with them below are plain inputs, not
  // worked out from the coordinates, so tests can tell a displayed route distance from a
  // recalculated one.
  const LocIdx byCave[] = {kAlder, kCaveGate, kBirch}, direct[] = {kAlder, kBirch};
  routes.Add(50.0, byCave);
  routes.Add(10.0, direct);
  // The longer route was added first, so it is the CRouteOrder built here that makes route 1 the
  // shorter one. The list is moved in and must not be used afterwards.
  result.m_aRoutes = CRouteOrder(std::move(routes));
  // Savings are this distance minus the shown route's: 10 - 10 gives "0.0" for the direct route
  // and 10 - 50 gives "-40.0" for the long one.
  result.m_dfOrigDistance = 10.0;
  return result;
}

}  // namespace

// Qt Test runs each private slot as a separate test, and a slot with a "_data" partner once for
// each row that partner adds. The tests share no members; what can leak from one to the next is
// what lies on disk and the process state, such as the current directory.
class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test and every data row, so a store saved by one of them is not read by the
  // next. Tests that only call WriteSettings therefore need no clean-up of their own.
  void init() { RemoveSettings(); }

  void startUpShowsCountsFirstLinesAndColumns() {
    // Has to exist before the window is built, otherwise messages shown during start-up would not
    // be in the log checked at the end.
    const MessageLog log;
    const Started dlg;
    QCOMPARE(Text(dlg.get(), "totalCount"), QString("6"));
    QCOMPARE(Text(dlg.get(), "townCount"), QString("2"));
    // Cave Gate alone counts as a portal. Odd Marker also has something in its Type column,
    // "Dungeon", but no exit coordinates, and is not counted.
    QCOMPARE(Text(dlg.get(), "portalCount"), QString("1"));
    for (const char* name : {"sourcePicker", "destinationPicker"}) {
      auto* picker = Find<CLocationCombo>(dlg.get(), name);
      QCOMPARE(picker->count(), 6);
      QCOMPARE(picker->currentText(), QString("Alder Aluvian Town"));
      QCOMPARE(picker->currentData(kIconIndexRole).toInt(), 1);
    }
    QCOMPARE(Text(dlg.get(), "sourceLat"), QString("10.0"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourceLatDir")->currentText(), QString("N"));
    QCOMPARE(Text(dlg.get(), "sourceDescription"), QString("Market town"));
    QCOMPARE(Text(dlg.get(), "sourceTown"), QString("Alder"));
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
    // With both panels on the same catalogue entry the heading stays empty. Typed coordinates that
    // merely fall on the same point read "E" instead, as the mode-switching test shows.
    QCOMPARE(Text(dlg.get(), "heading"), QString());
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QCOMPARE(Text(dlg.get(), "routeCount"), QString("1"));
    QCOMPARE(Text(dlg.get(), "cutoffEdit"), QString("30"));
    QVERIFY(dlg->Action(kCmdNearby)->isEnabled());
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "tiedLifestonePicker")->currentText(), QString("Alder Lifestone (10.0N, 12.0E)"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "tiedPortalPicker")->currentText(),
             QString("Cave Gate Portal (15.0S, 30.0e) to Elm (10.0N, 11.0W)"));
    // No tied lifestone was stored, so the picker takes its first line, and that line's text is
    // written back into the settings during start-up.
    QCOMPARE(dlg->m_settings.m_szTiedLifestone, std::string("Alder Lifestone (10.0N, 12.0E)"));

    auto* list = Find<QTableView>(dlg.get(), "resultList");
    QCOMPARE(list->model()->columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c) headers << list->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"", "Dist", "Heading", "Location/Coordinates", "Restrictions", "Description"}));
    // With sections that take no clicks the user cannot re-sort the rows from the header, so they
    // stay in the order the query or route gave them.
    QVERIFY(!list->horizontalHeader()->sectionsClickable());
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(log.m_aTexts.isEmpty());
  }

  void startUpReportsAnUnusableLocationsFile_data() {
    QTest::addColumn<QByteArray>("csv");
    // A separate flag, because empty bytes alone could also mean an empty file: with the flag set
    // no file is created at all.
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << QByteArray() << true << "could not be opened";
    QTest::newRow("header only") << QByteArray("Name,Type,Lat,Lon\n") << false << "holds no locations";
  }
  void startUpReportsAnUnusableLocationsFile() {
    QFETCH(QByteArray, csv);
    QFETCH(bool, missing);
    QFETCH(QString, expected);
    const MessageLog log;
    QTemporaryDir dir;
    const QString path = dir.filePath("Locations.csv");
    if (!missing) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // The file object ends with this block, which flushes and closes it before the window reads
      // the path.
      file.write(csv);
    }
    // Built directly rather than through Started, because Started writes a data file at its own
    // path before the window starts.
    CWayfindDlg dlg;
    dlg.SetLocationsFile(path.toStdString());
    dlg.OnInitDialog();
    QCOMPARE(log.m_aTexts.size(), 1);
    QVERIFY2(log.m_aTexts[0].contains(expected), qPrintable(log.m_aTexts[0]));
    // The message has to name the full path, so the user can see which file was tried.
    QVERIFY(log.m_aTexts[0].contains(path));
    QCOMPARE(Text(&dlg, "totalCount"), QString("0"));
    // An empty catalogue leaves the picker without a selection instead of on row 0, which would
    // not exist.
    QCOMPARE(Find<CLocationCombo>(&dlg, "sourcePicker")->currentIndex(), -1);
  }

  // A FIFO is not waited on, and a file that could be read only in part
  // is named with the reason in the start-up message.
  void startUpReportsASpecialOrPartlyReadFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // "fifo" is a marker, not a path. The test swaps in a real path in its temporary folder and
    // puts it in front of this text, which is why the text begins with a space.
    QTest::newRow("FIFO") << "fifo" << " could not be opened (it is a FIFO, not a regular file).";
    // The reason is the system's own text, in the locale's language.
    QTest::newRow("read error") << "/proc/self/mem"
                                << QString("Reading /proc/self/mem stopped early (%1); only the "
                                           "locations read before that are used.")
                                       .arg(QString::fromLocal8Bit(std::strerror(EIO)));
  }
  void startUpReportsASpecialOrPartlyReadFile() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const MessageLog log;
    QTemporaryDir dir;
    if (path == "fifo") {
      path = dir.filePath("Locations.csv");
      // Nothing opens the other end, so an ordinary blocking open for reading would wait for ever
      // and hang the test. Passing shows that the loader looks at the kind of file before it waits
      // on it.
      QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
      expected = path + expected;
    }
    CWayfindDlg dlg;
    dlg.SetLocationsFile(path.toStdString());
    dlg.OnInitDialog();
    // Comparing the whole list also proves that exactly one message appeared, without a second one
    // about an empty catalogue.
    QCOMPARE(log.m_aTexts, QStringList{expected});
  }

  void startUpLooksInTheUsualFolders() {
    // Starts a window without SetLocationsFile, from a given current directory, and returns the
    // number of locations with the messages shown. The process-wide directory is put back right
    // after OnInitDialog, so the caller and later tests are not moved.
    const auto countAt = [](const QString& folder) {
      const MessageLog log;
      const QString previous = QDir::currentPath();
      QDir::setCurrent(folder);
      CWayfindDlg dlg;
      dlg.OnInitDialog();
      QDir::setCurrent(previous);
      // Both values are copied out before the window and the log are destroyed. Each call has its
      // own log, so messages from one start do not appear in the next result.
      return std::pair{Text(&dlg, "totalCount"), log.m_aTexts};
    };
    // Creates the parent folders first, since the user's data folder may not exist yet. A QVERIFY
    // that fails in here leaves only the lambda.
    const auto write = [](const QString& path, const char* csv) {
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(csv);
    };
    QTemporaryDir current;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString userFile = dataHome + "/Quillfen/Wayfind/Locations.csv";
    // One location here against six in kWorld, so the count alone tells which of the two files was
    // loaded.
    write(userFile, "Name,Type,Lat,Lon\nAlder,TownA,10.0N,10.0E\n");
    QCOMPARE(countAt(current.path()), std::pair(QString("1"), QStringList()));
    // The current directory comes first.
    write(current.filePath("Locations.csv"), kWorld);
    QCOMPARE(countAt(current.path()), std::pair(QString("6"), QStringList()));
    QVERIFY(QFile::remove(current.filePath("Locations.csv")));
    // Removed at the end because this file lies outside the temporary folder and would be found by
    // any later window started without a path.
    QVERIFY(QFile::remove(userFile));
    // Without both, the installed sample world, or one message naming the folders.
    const auto [count, messages] = countAt(current.path());
    // The outcome depends on the machine: where a sample world is installed the count is not 0 and
    // there is no message to check.
    if (count == "0") {
      QCOMPARE(messages.size(), 1);
      QVERIFY2(messages[0].contains(current.path()), qPrintable(messages[0]));
      QVERIFY(messages[0].contains(dataHome + "/Quillfen/Wayfind"));
      QVERIFY(messages[0].contains("Locations.csv"));
    }
  }

  void toolbarHoldsTheSeventeenSlotsAndRecent() {
    const Started dlg;
    auto* bar = Find<QToolBar>(dlg.get(), "toolbar");
    QStringList toolbarSlots;
    // Separators are written as "|", so the comparison covers the grouping as well as the order.
    // Adding, moving or renaming a toolbar action means changing the list below.
    for (QAction* action : bar->actions()) toolbarSlots << (action->isSeparator() ? "|" : action->objectName());
    QCOMPARE(toolbarSlots, QStringList({"actionFindRoutes", "actionRecent", "actionNearby", "actionWithin", "actionNearestByTravel", "|", "actionListTowns", "actionListOutposts",
                                 "actionListMeetingHalls", "actionListLifestones", "actionListPortals", "|", "actionLinkToPlotmark", "|",
                                 "actionCopy", "actionPrint", "|", "actionExit", "actionAbout"}));
    QCOMPARE(dlg->Action(kCmdListMeetingHalls)->toolTip(), QString("List Meeting Halls"));
    QCOMPARE(dlg->Action(kCmdToggleLink)->toolTip(), QString("Link to Plotmark"));
    QVERIFY(dlg->Action(kCmdToggleLink)->isCheckable());
    QVERIFY(!dlg->Action(kCmdToggleLink)->isChecked());
    QCOMPARE(dlg->Action(kCmdFindRoutes)->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(dlg->Action(kCmdPrint)->shortcut(), QKeySequence(QKeySequence::Print));
    // Ids without a text, 0 and an unused number alike, give an empty view rather than an error.
    QCOMPARE(ToolTipText(0), std::string_view());
    QCOMPARE(ToolTipText(12345), std::string_view());
  }

  void storedLinkShowsPressed() {
    StoredSettings settings;
    settings.m_bMapLinked = 1;
    const Started dlg(kWorld, settings);
    QVERIFY(dlg->Action(kCmdToggleLink)->isChecked());
  }

  void everyControlIsNamedForTestsAndScreenReaders() {
    const Started dlg;
    // findChildren goes down through all levels, so it also returns the inner editors and buttons
    // of composite controls. Those have to be sorted out before names can be demanded.
    for (QWidget* w : dlg->findChildren<QWidget*>()) {
      const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                         qobject_cast<QRadioButton*>(w) || qobject_cast<QTableView*>(w) || qobject_cast<CSpinButton*>(w);
      // Parts that belong to a control (the disabled box, a combo's own
      // editor, the spin's arrows) are named by their control.
      if (!input || w->objectName() == "disabledBox" || qobject_cast<QComboBox*>(w->parent()) ||
          qobject_cast<QTableView*>(w->parent()) || qobject_cast<QAbstractSpinBox*>(w->parent()))
        continue;
      // The failure text uses the class name, since a widget that fails this check has no object
      // name to print.
      QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
      QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    QCOMPARE(Find<QLineEdit>(dlg.get(), "cutoffEdit")->accessibleName(), QString("Cutoff Dist"));
    QCOMPARE(Find<QCheckBox>(dlg.get(), "useTownsCheck")->accessibleName(), QString("Use Towns"));
  }

  void layoutHasNothingCoveredOrCutOff() {
    const Started dlg;
    dlg->show();
    // Layouts give widgets their final geometry once the window is shown; measured earlier, the
    // rectangles below would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    // Resizable, never smaller than the layout of the controls.
    QVERIFY(dlg->maximumSize().height() > dlg->minimumSize().height());
    // Ties the window's minimum to the layout's own, so a control that grows raises the limit with
    // it. A fixed minimum would let the window shrink until controls are cut off.
    QCOMPARE(dlg->minimumSize(), dlg->layout()->totalMinimumSize());
    const QWidget* bar = Find<QToolBar>(dlg.get(), "toolbar");
    for (const QGroupBox* group : dlg->findChildren<QGroupBox*>()) {
      // A group's own geometry is relative to its parent, so it is mapped to window coordinates
      // before it is compared with the toolbar and the window.
      const QRect inWindow(group->mapTo(dlg.get(), QPoint(0, 0)), group->size());
      QVERIFY2(inWindow.top() >= bar->geometry().bottom(), qPrintable(group->title()));
      QVERIFY2(dlg->rect().contains(inWindow), qPrintable(group->title()));
    }
    // Parts of composite controls (a combo's box, the list's viewport, the
    // spin's arrows, the toolbar's buttons) are laid out by their control.
    const auto insideComposite = [&](const QWidget* w) {
      // Starts at the parent, so a combo or spin is itself still checked and only the widgets
      // inside it are left out. The walk stops at the window, so plain children of the groups
      // return false.
      for (const QWidget* p = w->parentWidget(); p != nullptr && p != dlg.get(); p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || p->inherits("QAbstractScrollArea") || p == bar ||
            qobject_cast<const CSpinButton*>(p))
          return true;
      return false;
    };
    for (const QWidget* w : dlg->findChildren<QWidget*>()) {
      // Hidden widgets are skipped because their geometry need not be up to date, for example the
      // disabled box of a combo that is enabled.
      if (!w->isVisible() || w == bar || insideComposite(w)) continue;
      if (!(qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractButton*>(w)))
        continue;
      // Labels often have no object name, so their text identifies them in the failure message.
      const QString name = w->objectName().isEmpty() ? w->property("text").toString() : w->objectName();
      // Both rectangles are in the parent's coordinates: rect() starts at 0,0 and geometry() is
      // relative to the parent, so no mapping is needed here.
      QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(name));
      // A widget narrower than its minimum size hint would cut off its text, even when it lies
      // wholly inside its parent.
      QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
    }
  }

  void tabOrderFollowsTheGroups() {
    const Started dlg;
    QStringList order;
    QWidget* w = Find<QLineEdit>(dlg.get(), "totalCount");
    // The focus chain is a ring. Both limits keep the loop finite should it not come back to
    // totalCount; normally the break below ends it after one round.
    for (int i = 0; i < 200 && order.size() < 100; ++i) {
      if (!w->objectName().isEmpty()) order << w->objectName();
      w = w->nextInFocusChain();
      if (w->objectName() == "totalCount") break;
    }
    // Only some controls of each group are listed, so a new control between two of them does not
    // break the test. Their order relative to each other is the rule that is kept.
    const QStringList milestones = {"totalCount", "quickSearchCheck", "cutoffEdit", "showTownsCheck", "sourceLocationMode", "sourcePicker",
                                    "destinationLocationMode", "destinationPicker",  "distanceFromSource", "tiedLifestonePicker", "tiedPortalPicker", "routeNumberEdit",
                                    "resultList"};
    // Starting at -1 lets the first name pass at position 0. It also catches an absent name:
    // indexOf then returns -1, which is not greater than any earlier position.
    int last = -1;
    for (const QString& name : milestones) {
      const int at = order.indexOf(name);
      QVERIFY2(at > last, qPrintable(name));
      last = at;
    }
  }

  // --- The panel -----------------------------------------------------------

  void pickingAPortalShowsItsExitAndATownLeavesTheExitRowEmpty() {
    // Follows one source panel through a portal and then a town, to show that the second pick
    // removes what the first one left behind, exit row included.
    const Started dlg;
    Pick(*dlg, "sourcePicker", 4);  // Cave Gate Portal to Elm
    QCOMPARE(Text(dlg.get(), "sourceLat"), QString("15.0"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourceLatDir")->currentText(), QString("S"));
    QCOMPARE(Text(dlg.get(), "sourceLon"), QString("30.0"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourceLonDir")->currentText(), QString("E"));  // stored lower case
    QCOMPARE(Text(dlg.get(), "sourceExitLat"), QString("10.0"));
    QCOMPARE(Text(dlg.get(), "sourceExitLon"), QString("11.0"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourceExitLonDir")->currentText(), QString("W"));
    QCOMPARE(Text(dlg.get(), "sourceRestrictions"), QString("Level 5"));
    // The exit-direction pickers are never enabled; their boxes show the letters.
    auto* exitLat = Find<CLocationCombo>(dlg.get(), "sourceExitLatDir");
    QVERIFY(!exitLat->isEnabled());
    // isVisibleTo asks whether the box would be visible if the combo were. A plain isVisible would
    // be false here, because this window is not shown.
    QVERIFY(exitLat->DisabledEdit() != nullptr && exitLat->DisabledEdit()->isVisibleTo(exitLat));
    QCOMPARE(exitLat->DisabledEdit()->text(), QString("N"));
    // Nearby is for towns, so picking a portal turns it off and the pick of Birch below turns it
    // on again.
    QVERIFY(!dlg->Action(kCmdNearby)->isEnabled());
    // Measured from the portal's exit to Alder: 21 east.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("21.0"));
    QCOMPARE(Text(dlg.get(), "heading"), QString("E"));

    Pick(*dlg, "sourcePicker", 3);  // Birch
    QCOMPARE(Text(dlg.get(), "sourceExitLat"), QString());
    // The exit row has to be emptied, not just left unused, or Birch would appear with the exit
    // letters of Cave Gate.
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourceExitLatDir")->currentIndex(), -1);
    QCOMPARE(exitLat->DisabledEdit()->text(), QString());
    QVERIFY(dlg->Action(kCmdNearby)->isEnabled());
    // From Birch at 20.0E to Alder at 10.0E is 10 to the west. Without an exit the distance starts
    // from the entry's own coordinates.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("10.0"));
    QCOMPARE(Text(dlg.get(), "heading"), QString("W"));
  }

  void aPortalDestinationIsMeasuredToThePortalItself() {
    const Started dlg;
    Pick(*dlg, "destinationPicker", 4);
    // Alder (10N, 10E) to Cave Gate itself (15S, 30E): 25 south, 20 east.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString::fromStdString(FormatDist(std::sqrt(25.0 * 25.0 + 20.0 * 20.0))));
    QCOMPARE(Text(dlg.get(), "heading"), QString("SE"));
  }

  void nearbyButtonFollowsTheSource() {
    const Started dlg;
    QVERIFY(dlg->Action(kCmdNearby)->isEnabled());
    Pick(*dlg, "sourcePicker", 1);  // Alder Lifestone
    QVERIFY(!dlg->Action(kCmdNearby)->isEnabled());
    Pick(*dlg, "sourcePicker", 0);
    QVERIFY(dlg->Action(kCmdNearby)->isEnabled());
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    // In coordinates mode there is no chosen town, so the command goes off although a town was
    // picked just before.
    QVERIFY(!dlg->Action(kCmdNearby)->isEnabled());
  }

  // The window's pick operations leave the panel as the user's pick does,
  // from either mode; an entry the list does not hold changes nothing.
  void pickOperationsActAsTheUsersPick_data() {
    QTest::addColumn<bool>("source");
    QTest::newRow("source") << true;
    QTest::newRow("destination") << false;
  }
  void pickOperationsActAsTheUsersPick() {
    QFETCH(bool, source);
    const std::string role = source ? "source" : "destination";
    const auto name = [&](const char* part) { return role + part; };
    // Gathers everything a pick may change, that is the group's fields, the distance, the heading
    // and the Nearby state, so one comparison shows that two windows agree. A new field that
    // follows the pick belongs in this list.
    const auto screen = [&](const Started& dlg) {
      QStringList texts;
      for (const char* part : {"Lat", "Lon", "ExitLat", "ExitLon", "Restrictions", "Town", "Description"})
        texts << Text(dlg.get(), name(part).c_str());
      texts << Text(dlg.get(), "distanceFromSource") << Text(dlg.get(), "heading");
      texts << (dlg->Action(kCmdNearby)->isEnabled() ? "nearby on" : "nearby off");
      return texts;
    };
    const auto pick = [&](const Started& dlg, LocIdx index) {
      return source ? dlg->PickSource(index) : dlg->PickDestination(index);
    };
    // Two windows with the same start: one is driven through the combo, the other through the call
    // under test, and the first serves as the expected result.
    const Started byUser, byCall;
    // RowOf turns the catalogue index into a picker row, index 3 into row 4, because Pick works on
    // rows while PickSource works on indices.
    Pick(*byUser, name("Picker").c_str(), Find<CLocationCombo>(byUser.get(), name("Picker").c_str())->RowOf(kCaveGate));
    // Puts the second window in coordinates mode first, so the call also has to switch the group
    // back to location mode and not merely select a row.
    Find<QRadioButton>(byCall.get(), name("CoordinatesMode").c_str())->click();
    QVERIFY(pick(byCall, kCaveGate));
    QVERIFY(Find<QRadioButton>(byCall.get(), name("LocationMode").c_str())->isChecked());
    QCOMPARE(screen(byCall), screen(byUser));
    // Index 99 is outside the six entries. The call has to report failure and leave the earlier
    // pick on screen, which the comparison after it confirms.
    QVERIFY(!pick(byCall, 99));
    QCOMPARE(screen(byCall), screen(byUser));
  }

  void aCoordinateWithAnotherLetterShowsNoNumber() {
    const Started dlg;
    Pick(*dlg, "sourcePicker", 5);  // Odd Marker, 5.0N 5.0Q
    // Each coordinate is judged by itself: the valid latitude is shown while the longitude with
    // the letter Q stays empty, direction included.
    QCOMPARE(Text(dlg.get(), "sourceLat"), QString("5.0"));
    QCOMPARE(Text(dlg.get(), "sourceLon"), QString());
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourceLonDir")->currentIndex(), -1);
  }

  void switchingModesEmptiesTheGroupAndTypingUpdatesTheDistance() {
    const Started dlg;
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    auto* picker = Find<CLocationCombo>(dlg.get(), "sourcePicker");
    QCOMPARE(picker->currentIndex(), -1);
    QVERIFY(!picker->isEnabled());
    QCOMPARE(picker->DisabledEdit()->text(), QString());
    QCOMPARE(Text(dlg.get(), "sourceLat"), QString());
    QCOMPARE(Text(dlg.get(), "sourceDescription"), QString());
    QVERIFY(!Find<QLineEdit>(dlg.get(), "sourceLat")->isReadOnly());
    // Only the coordinates themselves become editable. The exit row stays read-only, since a typed
    // point has no exit.
    QVERIFY(Find<QLineEdit>(dlg.get(), "sourceExitLat")->isReadOnly());
    // Until both directions are chosen the distance keeps its text.
    Type(*dlg, "sourceLat", "10.04");
    Type(*dlg, "sourceLon", "13");
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
    Pick(*dlg, "sourceLatDir", 0);
    // One direction is not enough. The old text stays until latitude and longitude both have a
    // letter, even though both numbers are already there.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
    Pick(*dlg, "sourceLonDir", 0);
    // Typed 10.0N 13.0E to Alder 10N 10E.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("3.0"));
    // The heading points from source to destination: Alder at 10E lies west of the typed 13E.
    QCOMPARE(Text(dlg.get(), "heading"), QString("W"));
    // Every keystroke counts: 130 east is 120 away.
    QTest::keyClick(Find<QLineEdit>(dlg.get(), "sourceLon"), Qt::Key_0);
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("120.0"));
    // Typed the same point as Alder: a zero angle reads "E".
    Type(*dlg, "sourceLon", "10");
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
    // The latitude field still holds 10.04, so "E" shows that it counts as 10.0. A remainder of
    // 0.04 would put Alder due south of the typed point.
    QCOMPARE(Text(dlg.get(), "heading"), QString("E"));
    // A number that is not a number reads as 0.
    Type(*dlg, "sourceLat", "x");
    // From 0 north, 10 east to Alder at 10 north, 10 east is 10. Unreadable text therefore gives a
    // distance without any message while typing.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("10.0"));

    Find<QRadioButton>(dlg.get(), "sourceLocationMode")->click();
    // Going back to location mode selects the first line rather than the entry picked earlier, and
    // the fields and the distance follow that line.
    QCOMPARE(picker->currentIndex(), 0);
    QVERIFY(picker->isEnabled());
    QVERIFY(!picker->DisabledEdit()->isVisibleTo(picker));
    QVERIFY(Find<QLineEdit>(dlg.get(), "sourceLat")->isReadOnly());
    QCOMPARE(Text(dlg.get(), "sourceLat"), QString("10.0"));
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
  }

  void aNanDifferenceShowsNoHeading() {
    const Started dlg;
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    Pick(*dlg, "sourceLatDir", 0);
    Pick(*dlg, "sourceLonDir", 0);
    // Unlike "x", which counts as 0, "nan" is taken as a floating-point value and makes the
    // difference NaN. No compass direction fits that, so the text has to be empty rather than some
    // default letter.
    Type(*dlg, "sourceLat", "nan");
    QCOMPARE(Text(dlg.get(), "heading"), QString());
  }

  void disabledBoxDropsTheGuillemets() {
    CLocationCombo combo;
    // The marks belong to the list text; only the box shown in place of a disabled combo leaves
    // them out. The plain entry checks that other texts come through unchanged.
    combo.FillTexts({QString::fromUtf8("\u00abHidden Vale\u00bb"), "Plain"});
    combo.SetSelection(0);
    combo.setEnabled(false);
    QCOMPARE(combo.DisabledEdit()->text(), QString("Hidden Vale"));
    combo.SetSelection(1);
    QCOMPARE(combo.DisabledEdit()->text(), QString("Plain"));
    combo.SetSelection(-1);
    QCOMPARE(combo.DisabledEdit()->text(), QString());
    combo.setEnabled(true);
    // The box stands in front of the combo only while it is disabled; left visible it would cover
    // the live picker.
    QVERIFY(!combo.DisabledEdit()->isVisibleTo(&combo));
  }

  void pickerFillsInListOrderWithStoredIcons() {
    CLocationCombo combo;
    // Watches the model for the rest of the test and reports broken row counts, indexes or change
    // signals as test failures. It has to be attached before Fill to see the rows arrive.
    QAbstractItemModelTester tester(combo.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    combo.SetImageList(&LocationIcons(16), 16);
    // Each pair is a label and its catalogue index. Sorting ignores case: a plain byte order would
    // put "birch" after "Cave".
    const PickerList entries({{"birch", 1}, {"Alder", 0}, {"Cave", 7}});
    // The icon list is looked up by catalogue index, not by row: birch sits in row 1 and has index
    // 1, so it gets icon 2, and Alder with index 0 gets icon 1.
    combo.Fill(entries, {1, 2});  // index 7 has no icon entry: icon 0
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QString("Alder"));
    QCOMPARE(combo.itemText(1), QString("birch"));
    QCOMPARE(combo.itemData(1, kCatalogueIndexRole).toULongLong(), 1ull);
    QCOMPARE(combo.itemData(1, kIconIndexRole).toInt(), 2);
    QCOMPARE(combo.itemData(2, kIconIndexRole).toInt(), 0);
    QCOMPARE(combo.currentIndex(), -1);
    // Filling selects nothing, so the picker reports kNoLocation and not the index of its first
    // row.
    QCOMPARE(combo.SelectedIndex(), kNoLocation);
    combo.SetSelection(2);
    // Row 2 answers with catalogue index 7, since the index travels with the entry through the
    // sorting.
    QCOMPARE(combo.SelectedIndex(), LocIdx(7));
  }

  void pickerEntryDrawsItsIconThenItsText_data() {
    QTest::addColumn<bool>("selected");
    QTest::newRow("normal") << false;
    QTest::newRow("selected") << true;
  }
  void pickerEntryDrawsItsIconThenItsText() {
    QFETCH(bool, selected);
    CLocationCombo combo;
    combo.SetImageList(&LocationIcons(16), 16);
    combo.Fill(PickerList({{"Alder Aluvian Town", 0}}), {1});
    QImage image(240, 20, QImage::Format_RGB32);
    // A colour the delegate is not expected to use: any pixel it leaves unpainted stays magenta
    // and differs from the background checked below.
    image.fill(Qt::magenta);
    QStyleOptionViewItem option;
    option.initFrom(&combo);
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    {
      // The inner block ends the painter before the pixels are read, so all drawing has reached
      // the image.
      QPainter painter(&image);
      combo.itemDelegate()->paint(&painter, option, combo.model()->index(0, 0));
    }
    // The expected fill follows the palette, highlight when selected and base otherwise, so the
    // test holds under any theme.
    const QRgb background = (selected ? option.palette.color(QPalette::Active, QPalette::Highlight)
                                      : option.palette.color(QPalette::Active, QPalette::Base)).rgb();
    const auto columnIsBackground = [&](int x) {
      for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != background) return false;
      return true;
    };
    QVERIFY(columnIsBackground(0));  // the icon starts one pixel in
    bool iconSeen = false;
    for (int x = 1; x < 17; ++x) iconSeen = iconSeen || !columnIsBackground(x);
    // Some pixel in columns 1 to 16 is enough, because icons have transparent parts and not every
    // column need be drawn.
    QVERIFY(iconSeen);
    // The gap of four columns, 17 to 20, has to stay clear between the 16-pixel icon and the text.
    for (int x = 17; x < 21; ++x) QVERIFY2(columnIsBackground(x), qPrintable(QString::number(x)));  // text at 21
    // Three columns are allowed because a glyph may leave a little space before its first stroke,
    // depending on the font.
    QVERIFY(!columnIsBackground(22) || !columnIsBackground(23) || !columnIsBackground(24));
    // The last column lies beyond the short text, so this shows that the fill reaches the full
    // width of the entry.
    QCOMPARE(image.pixel(image.width() - 1, 10), background);
  }

  void programmaticPushesDoNotReenterHandlers() {
    const Started dlg;
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    Pick(*dlg, "sourceLatDir", 0);
    Pick(*dlg, "sourceLonDir", 0);
    Type(*dlg, "sourceLat", "10");
    Type(*dlg, "sourceLon", "10");
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
    // A push writes every field; no change handler may run for it.
    dlg->m_szSrcLat = "50";
    // UpdateData(false) writes members to controls and UpdateData(true) reads them back. Had the
    // latitude's handler run during this push, the distance would have become 40.0, from 50 north
    // to Alder at 10 north.
    dlg->UpdateData(false);
    QCOMPARE(Text(dlg.get(), "sourceLat"), QString("50"));
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("0.0"));
    dlg->m_nRouteNumber = 7;
    dlg->UpdateData(false);
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("7"));
    // The route number's handler must stay quiet too: 7 is outside the range 1 of 1, and both
    // field and member have to keep what the program set.
    QCOMPARE(dlg->m_nRouteNumber, 7);
  }

  // --- Field exchange and closing ----------------------------------------

  void closingWithAnInvalidCutoffKeepsTheWindowOpen() {
    MessageLog log;
    const Started dlg;
    dlg->show();
    Find<QLineEdit>(dlg.get(), "cutoffEdit")->setText("");
    Find<QCheckBox>(dlg.get(), "useTownsCheck")->setChecked(true);
    dlg->Action(kCmdExit)->trigger();
    // Exit reads the controls first, and a field that cannot be read stops the closing. The user
    // gets one message and can correct the entry.
    QCOMPARE(log.m_aTexts, QStringList({"Please enter a number."}));
    QVERIFY(dlg->isVisible());
    // The failing field gets the focus, so the next keystroke goes where the correction is needed.
    QCOMPARE(dlg->focusWidget(), Find<QLineEdit>(dlg.get(), "cutoffEdit"));
    QCOMPARE(dlg->m_settings.m_bUseTowns, 0);  // after the failing field: not pulled

    Find<QLineEdit>(dlg.get(), "cutoffEdit")->setText("45");
    // The window's own close has to follow the same path as the Exit command: it reads the fields
    // and ends with Accepted, so the caller can tell a finished run.
    dlg->close();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->m_settings.m_dfCutOff, 45.0);
    QCOMPARE(dlg->m_settings.m_bUseTowns, 1);
    QCOMPARE(log.m_aTexts.size(), 1);
  }

  void aHeldProgramOnlyHides() {
    const Started dlg;
    dlg->show();
    int proxy = 0;
    // Only the fact that the pointer is not null counts here. It points to a plain int, so code
    // that read an object through it would read nonsense.
    dlg->m_pAutoProxy = reinterpret_cast<CWayfindDlgAutoProxy*>(&proxy);
    dlg->close();
    QVERIFY(!dlg->isVisible());
    // A result of 0 shows that the dialog was hidden without being ended; an ordinary close gives
    // Accepted.
    QCOMPARE(dlg->result(), 0);
    // The int is destroyed before the window, so the pointer has to be cleared first or the
    // window's destructor would find it dangling.
    dlg->m_pAutoProxy = nullptr;
  }

  void integerFieldsRejectWhatIsNotAWholeNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digits") << "12" << true;
    QTest::newRow("plus") << "+3" << true;
    QTest::newRow("minus") << "-3" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("real") << "1.5" << false;
    QTest::newRow("blank") << " 1" << false;
    // Larger than a 32-bit int can hold. It has to be refused, not wrapped or cut to some other
    // number.
    QTest::newRow("too large") << "99999999999" << false;
  }
  void integerFieldsRejectWhatIsNotAWholeNumber() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    MessageLog log;
    const Started dlg;
    // setText is not stopped by a validator, so it is the reading in UpdateData that has to judge
    // each text.
    Find<QLineEdit>(dlg.get(), "totalCount")->setText(text);
    QCOMPARE(dlg->UpdateData(true), accepted);
    QCOMPARE(log.m_aTexts, accepted ? QStringList() : QStringList({"Please enter an integer."}));
  }

  void numbersIgnoreTheLocale() {
    // Under the German run the process locale has a decimal comma.
    if (qEnvironmentVariable("LC_ALL").startsWith("de_DE") && QByteArray(std::setlocale(LC_NUMERIC, nullptr)) != "C")
      QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
    StoredSettings settings;
    settings.m_dfCutOff = 30.5;
    const Started dlg(kWorld, settings);
    // The number is written with a point even where the locale uses a comma; the pull below has to
    // read the same form back.
    QCOMPARE(Text(dlg.get(), "cutoffEdit"), QString("30.5"));
    QVERIFY(dlg->UpdateData(true));
    QCOMPARE(dlg->m_settings.m_dfCutOff, 30.5);
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    Pick(*dlg, "sourceLatDir", 0);
    Pick(*dlg, "sourceLonDir", 0);
    Type(*dlg, "sourceLat", "12.3");
    Type(*dlg, "sourceLon", "10.0");
    // 12.3 - 10 is 2.3. Parsing by a comma locale would stop at the point, read 12 and show 2.0.
    QCOMPARE(Text(dlg.get(), "distanceFromSource"), QString("2.3"));
    QCOMPARE(dlg->SourceChoice().m_szLat, std::string("12.3"));
  }

  // --- Settings --------------------------------------------------------------

  void firstRunGivesInitialValuesAndSavesEveryValue() {
    QCOMPARE(StoreFilePath(), QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillfen", "Wayfind").fileName());
    QCOMPARE(StoreFilePath(), SettingsFile());
    // An absent store gives the same values as a default StoredSettings, so that struct is the one
    // place that defines the initial values.
    QCOMPARE(ReadSettings(), StoredSettings{});
    QVERIFY(WriteSettings(StoredSettings{}));
    const QSettings store(SettingsFile(), QSettings::NativeFormat);
    // Every value is written, also those still at their initial setting. Adding a stored setting
    // changes this number.
    QCOMPARE(store.allKeys().size(), 24);
    // The cutoff is stored as a whole number, which is why the fraction of 30.7 is lost in
    // settingsRoundTrip.
    QCOMPARE(store.value("m_dfCutOff").toString(), QString("30"));
    QCOMPARE(store.value("m_bShowTowns").toString(), QString("1"));
  }

  void settingsRoundTrip_data() {
    QTest::addColumn<double>("cutoff");
    QTest::addColumn<double>("readBack");
    QTest::newRow("whole part kept") << 30.7 << 30.0;
    // The stored 32-bit pattern of -5 is read as unsigned: 4294967296 - 5 is 4294967291.
    QTest::newRow("negative comes back unsigned") << -5.0 << 4294967291.0;
    // 3e9 is above 2147483647, the largest signed 32-bit value, and is held at that limit when
    // saved.
    QTest::newRow("too large saturates") << 3e9 << 2147483647.0;
    QTest::newRow("nan") << std::nan("") << 0.0;
  }
  void settingsRoundTrip() {
    QFETCH(double, cutoff);
    QFETCH(double, readBack);
    StoredSettings saved;
    saved.m_dfCutOff = cutoff;
    saved.m_bUseTowns = 1;
    saved.m_bShowRest = 0;
    saved.m_szTiedLifestone = "Alder Lifestone (10.0N, 12.0E)";
    // The literal is split because a hex escape takes every hex digit after it: written as one
    // piece, the "e" would join the escape and no longer be a letter.
    saved.m_szTiedPortal = "Stra\xdf" "e Portal";  // record bytes that are not UTF-8
    QVERIFY(WriteSettings(saved));
    // Starts from the saved values and changes the cutoff alone, so the comparison also proves
    // that the flags and texts come back exactly.
    StoredSettings expected = saved;
    expected.m_dfCutOff = readBack;
    QCOMPARE(ReadSettings(), expected);
  }

  void storedValuesConvertExactly_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("useTowns");
    QTest::addColumn<double>("cutoff");
    // Any non-zero flag is read as 1, so flags can be compared with 1 throughout the window.
    QTest::newRow("flag of 5") << QByteArray("[General]\nm_bUseTowns=5\n") << 1 << 30.0;
    QTest::newRow("flag of 0") << QByteArray("[General]\nm_bUseTowns=0\n") << 0 << 30.0;
    QTest::newRow("not a number") << QByteArray("[General]\nm_bUseTowns=yes\nm_dfCutOff=30.7\n") << 0 << 30.0;
    // 4294967296 is one more than 32 bits can hold, so the initial 30 is used. The next row,
    // 4294967295, is the largest value that is still accepted.
    QTest::newRow("beyond 32 bits") << QByteArray("[General]\nm_dfCutOff=4294967296\n") << 0 << 30.0;
    QTest::newRow("unsigned pattern") << QByteArray("[General]\nm_dfCutOff=4294967295\n") << 0 << 4294967295.0;
    // Key names are compared with their case, so this line is not taken for m_bUseTowns and the
    // flag keeps its initial 0.
    QTest::newRow("other case is another value") << QByteArray("[General]\nM_BUSETOWNS=1\n") << 0 << 30.0;
    QTest::newRow("damaged") << QByteArray("[General\nm_bUseTowns=1\n\x01\x02=") << 0 << 30.0;
  }
  void storedValuesConvertExactly() {
    QFETCH(QByteArray, file);
    QFETCH(int, useTowns);
    QFETCH(double, cutoff);
    WriteRawSettings(file);
    const StoredSettings read = ReadSettings();
    QCOMPARE(read.m_bUseTowns, useTowns);
    QCOMPARE(read.m_dfCutOff, cutoff);
    // This key is in none of the rows; a value absent from the file keeps its initial 1, even when
    // the file around it is damaged.
    QCOMPARE(read.m_bShowTowns, 1);
    // A save replaces whatever was there with a clean store.
    QVERIFY(WriteSettings(read));
    StoredSettings again = read;
    // Only the row with 4294967295 is changed by this: it is read as that number but comes back
    // from the save as 2147483647.
    again.m_dfCutOff = std::min(read.m_dfCutOff, 2147483647.0);  // a cutoff beyond 2^31-1 is saved saturated
    QCOMPARE(ReadSettings(), again);
  }

  void storedCostsAreReadBackOnlyWhenCosts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("cost");
    QTest::newRow("real") << QByteArray("2.5") << 2.5;
    QTest::newRow("zero") << QByteArray("0") << 0.0;
    QTest::newRow("negative") << QByteArray("-1") << 0.0;
    QTest::newRow("nan") << QByteArray("nan") << 0.0;
    QTest::newRow("infinite") << QByteArray("inf") << 0.0;
    QTest::newRow("not a number") << QByteArray("abc") << 0.0;
    // The whole text has to be a number. Taking the leading 2.5 would turn a damaged value into a
    // plausible cost.
    QTest::newRow("trailing text") << QByteArray("2.5x") << 0.0;
  }
  void storedCostsAreReadBackOnlyWhenCosts() {
    QFETCH(QByteArray, text);
    QFETCH(double, cost);
    // The same text goes to both costs, and the flag after them shows that a refused cost does not
    // stop the reading of later values.
    WriteRawSettings("[General]\nm_dfJumpCost=" + text + "\nm_dfRecallCost=" + text + "\nm_bJumpChoices=1\n");
    const StoredSettings read = ReadSettings();
    QCOMPARE(read.m_dfJumpCost, cost);
    QCOMPARE(read.m_dfRecallCost, cost);
    QCOMPARE(read.m_bJumpChoices, 1);
    // A cost that is no whole number comes back exactly.
    StoredSettings saved;
    // 0.1 has no exact binary form, so it only compares equal if enough digits are written. 1e300
    // shows that costs do not pass through the 32-bit form used for the cutoff.
    saved.m_dfJumpCost = 0.1;
    saved.m_dfRecallCost = 1e300;
    QVERIFY(WriteSettings(saved));
    QCOMPARE(ReadSettings(), saved);
  }

  void storedRouteLimitIsReadBackOnlyAsACount_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("limit");
    QTest::newRow("count") << QByteArray("250") << 250;
    QTest::newRow("no limit") << QByteArray("0") << 0;
    QTest::newRow("largest") << QByteArray("1000000000") << 1000000000;
    // One above the largest count accepted. It becomes 0, which means no limit, and is not held at
    // the maximum.
    QTest::newRow("too large") << QByteArray("1000000001") << 0;
    // Too long for a 64-bit integer as well, so the conversion has to notice the overflow instead
    // of wrapping into a small count.
    QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999") << 0;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    QTest::newRow("not a number") << QByteArray("many") << 0;
    QTest::newRow("fraction") << QByteArray("2.5") << 0;
  }
  void storedRouteLimitIsReadBackOnlyAsACount() {
    QFETCH(QByteArray, text);
    QFETCH(int, limit);
    WriteRawSettings("[General]\nm_nMaxRoutes=" + text + "\nm_bUseTowns=1\n");
    // A value that is no count means no limit, whatever was there before.
    StoredSettings initial;
    // Starting from 7 separates two cases that would look alike from 0: an unusable value gives 0,
    // while an absent one leaves the 7, as checked further down.
    initial.m_nMaxRoutes = 7;
    const StoredSettings read = ReadSettings(initial);
    QCOMPARE(read.m_nMaxRoutes, limit);
    QCOMPARE(read.m_bUseTowns, 1);
    // The search gets the same number through SearchOptionsOf, so 0 means no limit there as well.
    QCOMPARE(read.SearchOptionsOf().m_nMaxRoutes, static_cast<std::uint64_t>(limit));
    // A missing value keeps the initial one; a saved count comes back.
    WriteRawSettings("[General]\n");
    QCOMPARE(ReadSettings(initial).m_nMaxRoutes, 7);
    QVERIFY(WriteSettings(read));
    QCOMPARE(ReadSettings(), read);
  }

  void longTiedTextsAreNotReadBack() {
    StoredSettings saved;
    saved.m_szTiedLifestone = std::string(1023, 'a');
    // One character over the longest text that is read back. It is dropped as a whole rather than
    // cut, since a shortened text would match no picker line.
    saved.m_szTiedPortal = std::string(1024, 'b');
    QVERIFY(WriteSettings(saved));
    const StoredSettings read = ReadSettings();
    QCOMPARE(read.m_szTiedLifestone.size(), std::size_t(1023));
    QCOMPARE(read.m_szTiedPortal, std::string());
  }

  void tiedTextsAreStoredAsTheTextItself() {
    StoredSettings saved;
    saved.m_szTiedPortal = "Cave Gate Portal (15.0S, 30.0e) to Elm (10.0N, 11.0W)";
    QVERIFY(WriteSettings(saved));
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains('\0'));
    // An INI store writes a zero character as a backslash and 0, so this catches a terminator
    // saved along with the text, which the raw check before it would miss.
    QVERIFY(!bytes.contains("\\0"));
    // The text contains commas, and an unquoted INI value is split at commas into a list. Reading
    // it through a plain QSettings shows that it was stored as one string.
    QCOMPARE(QSettings(SettingsFile(), QSettings::NativeFormat).value("m_szTiedPortal").toString(),
             QString::fromStdString(saved.m_szTiedPortal));
  }

  void aTiedTextInOtherCaseSelectsItsLineAndSavesTheLinesText() {
    StoredSettings settings;
    settings.m_szTiedPortal = "CAVE GATE PORTAL (15.0S, 30.0E) TO ELM (10.0N, 11.0W)";
    // A stored text that matches no line falls back to the picker's first line, whereas the portal
    // text, which differs only in case, finds its own.
    settings.m_szTiedLifestone = "no such lifestone";
    const Started dlg(kWorld, settings);
    QCOMPARE(dlg->m_settings.m_szTiedPortal, std::string("Cave Gate Portal (15.0S, 30.0e) to Elm (10.0N, 11.0W)"));
    QCOMPARE(dlg->m_settings.m_szTiedLifestone, std::string("Alder Lifestone (10.0N, 12.0E)"));
    QVERIFY(WriteSettings(dlg->SettingsValues()));
    QCOMPARE(ReadSettings().m_szTiedPortal, dlg->m_settings.m_szTiedPortal);
  }

  // This world has no portals, so there is no first line to fall back on. The stored text has to
  // survive, or one run with another data file would lose the player's choice.
  void aTiedPickerWithNoLinesKeepsTheStoredText() {
    StoredSettings settings;
    settings.m_szTiedPortal = "Gone Portal";
    const Started dlg("Name,Type,Lat,Lon\nAlder,TownA,10.0N,10.0E\n", settings);
    QCOMPARE(dlg->m_settings.m_szTiedPortal, std::string("Gone Portal"));
  }

  void aSaveThatCannotWriteIsReportedAndKeepsTheOldFile() {
    StoredSettings old;
    old.m_bUseTowns = 1;
    QVERIFY(WriteSettings(old));
    // No QSettings object may be made after the failed save: the store's
    // in-process cache would write the failed values on its way out.
    const QString path = SettingsFile();
    // Reads the file directly with QFile, for the reason given above, so the check itself cannot
    // alter the store.
    const auto fileBytes = [path] {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    const QString folder = QFileInfo(path).path();
    if (geteuid() != 0) {  // permissions do not stop the superuser
      // Without write permission on the folder no new file can be made in it and none can be
      // renamed over the old one.
      QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      StoredSettings changed;
      changed.m_dfCutOff = 12;
      const bool written = WriteSettings(changed);
      // Restored before the checks: a failing QVERIFY leaves the function at once, and a read-only
      // folder would then break the tests that follow.
      QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      QVERIFY(!written);
      QCOMPARE(fileBytes(), before);
    }
    // Where the folder cannot even be made, the save fails too (also as root).
    QVERIFY(QDir(folder).removeRecursively());
    // A regular file under the folder's name makes it impossible to create the folder, whatever
    // rights the process has.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!WriteSettings(old));
    // The name has to be free again, or no later test could save its settings.
    QVERIFY(QFile::remove(folder));
  }

  // A save replaces a junk store as a whole and says it saved.
  void aJunkStoreIsReplacedBySave_data() {
    QTest::addColumn<QByteArray>("junk");
    QTest::newRow("broken section") << QByteArray("[General\nm_bUseTowns=1\n\x01\x02=");
    // The length is given because the data contains zero bytes, where a plain conversion would
    // stop. The literal is split since "E" is a hex digit and would be taken into the escape
    // before it.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
    QTest::newRow("percent") << QByteArray("%\nm_bUseTowns=1\n");
  }
  void aJunkStoreIsReplacedBySave() {
    QFETCH(QByteArray, junk);
    StoredSettings saved;
    saved.m_bUseTowns = 1;
    const auto fileBytes = [] {
      QFile file(SettingsFile());
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    RemoveSettings();
    QVERIFY(WriteSettings(saved));
    // The expected bytes come from a save with no earlier store, so the comparison below proves
    // that nothing of the junk is carried over.
    const QByteArray clean = fileBytes();
    WriteRawSettings(junk);
    std::string message;
    QVERIFY(WriteSettings(saved, &message));
    // A successful save leaves the message empty; text in it would read as a failure although the
    // call returned true.
    QCOMPARE(message, std::string());
    QCOMPARE(fileBytes(), clean);
    QCOMPARE(ReadSettings(), saved);
  }

  // Through a link the save goes only to a regular file, and replaces that
  // file beside it; anything else a link or the name may be is refused.
  void aStoreNamedByALink_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // An empty reason marks the one case in which the save has to succeed; the test derives the
    // expected return value from it.
    QTest::newRow("regular file") << "file" << "";
    QTest::newRow("FIFO") << "fifo" << "it is a link to something that is not a regular file";
    QTest::newRow("folder") << "folder" << "it is a link to something that is not a regular file";
    QTest::newRow("nothing") << "none"
                             << QString("it is a link to nothing that can be written (%1)")
                                    .arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
    QTest::newRow("FIFO, no link") << "own fifo" << "it is not a regular file";
  }
  void aStoreNamedByALink() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    RemoveSettings();
    QTemporaryDir elsewhere;
    const QString pointed = elsewhere.filePath("Wayfind.conf");
    if (target == "file") {
      QFile file(pointed);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[General]\nm_bUseTowns=0\n");
      file.close();
      // Sets mode 0600 explicitly, so that the check after the save compares against a known value
      // and not one that depends on the umask.
      QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else if (target == "fifo") {
      QCOMPARE(::mkfifo(QFile::encodeName(pointed).constData(), 0600), 0);
    } else if (target == "folder") {
      QVERIFY(QDir().mkpath(pointed));
    }
    // This row puts the FIFO at the store's own name; the others put a link there that leads to
    // what was prepared above.
    if (target == "own fifo")
      QCOMPARE(::mkfifo(QFile::encodeName(SettingsFile()).constData(), 0600), 0);
    else
      QVERIFY(QFile::link(pointed, SettingsFile()));
    // Runs on every way out, including an early return from a failed check. A FIFO or dangling
    // link left at the store's name would get in the way of the next tests.
    const auto cleanup = qScopeGuard([] { QFile::remove(SettingsFile()); });

    StoredSettings saved;
    saved.m_bUseTowns = 1;
    std::string message;
    const bool written = WriteSettings(saved, &message);
    QCOMPARE(written, reason.isEmpty());
    if (!written) {
      QCOMPARE(QString::fromStdString(message), "The settings were not saved to " + SettingsFile() + ": " + reason + ".");
    }
    // The link has to remain and still lead to the same place. Renaming a new file over the link
    // itself would replace it and leave the real file out of date.
    if (target != "own fifo") QCOMPARE(QFileInfo(SettingsFile()).symLinkTarget(), pointed);
    if (target == "file") {
      QCOMPARE(ReadSettings(), saved);
      struct stat info {};
      QCOMPARE(::stat(QFile::encodeName(pointed).constData(), &info), 0);
      QCOMPARE(info.st_mode & 0777, 0600u);  // the replaced file's mode is kept
      // Replacing the file goes through another file in the same folder; this shows that neither
      // it nor a lock is left behind.
      QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
               QStringList{"Wayfind.conf"});
    }
    // A refused save must not have touched the target: the FIFO is still there and was not
    // replaced by a regular file.
    if (target == "fifo") QVERIFY(QFileInfo(pointed).isFile() == false && QFileInfo::exists(pointed));
    if (target == "folder") QVERIFY(QFileInfo(pointed).isDir());
  }

  // At start, locks whose process is gone (and the files left while such a
  // lock was being removed, and half-written stores of a killed save) go;
  // those of a running process or of another machine stay.
  void staleStoreLocksAreRemovedAtStart() {
    RemoveSettings();
    const QDir folder = QFileInfo(SettingsFile()).dir();
    const QString host = QSysInfo::machineHostName();
    // The lock text holds a process id, a program name and a host name, one to a line. This id is
    // above the highest that Linux gives out, so no such process can be running.
    const QByteArray gone = "2147483647\nwayfind\n" + host.toUtf8() + "\n";
    const QByteArray running = QByteArray::number(::getpid()) + "\nwayfind\n" + host.toUtf8() + "\n";
    // Named for the process running the test, so it looks like a save still under way and has to
    // stay.
    const QString mine = QString(".saving-%1-7").arg(::getpid());
    const struct {
      QString name;
      QByteArray content;
      bool stays;
    } files[] = {
        {"Wayfind.conf.lock", gone, false},
        {"Wayfind.conf.lock.rmlock", gone, false},
        {"Wayfind.conf.lock.rmlock.rmlock", "", false},
        {"Wayfind.conf.lock.rmlock.rmlock.rmlock", running, true},
        {"Wayfind.conf.lock.rmlock.rmlock.rmlock.rmlock", "2147483647\nwayfind\nelsewhere\n", true},
        {"Wayfind.conf.saving-2147483647-1", "[General]\n", false},
        {"Wayfind.conf.saving-2147483647-1.lock", gone, false},
        {"Wayfind.conf" + mine, "[General]\n", true},
        {"Other.conf.lock", gone, true},
    };
    for (const auto& f : files) {
      // Each file is closed at the end of its loop pass, so all contents are on disk before the
      // clean-up reads them.
      QFile file(folder.filePath(f.name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(f.content);
    }
    RemoveStaleStoreLocks();
    for (const auto& f : files) {
      QVERIFY2(QFile::exists(folder.filePath(f.name)) == f.stays, qPrintable(f.name));
      // Those meant to stay are removed as well, so they cannot block a later test's save.
      QFile::remove(folder.filePath(f.name));
    }
  }

  // A save that fails after the window has closed is told in a message box,
  // unless the program is ending without the player.
  void aFailedSaveAtTheEndIsTold() {
    const QString folder = QFileInfo(SettingsFile()).path();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);  // a file where the folder should be: fails as root too
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto cleanup = qScopeGuard([folder] { QFile::remove(folder); });
    for (const bool ending : {false, true}) {
      // A new log and a new window for each pass, so the message of the first pass is not counted
      // in the second and OnTerminate does not carry over.
      const MessageLog log;
      const Started dlg;
      if (ending) dlg->OnTerminate();
      SaveSettingsAtEnd(*dlg, MapSettings{});
      QCOMPARE(log.m_aTexts.size(), ending ? 0 : 1);
      // Only the start is compared, because the reason after it depends on how the system reports
      // the blocked folder.
      if (!ending) QVERIFY2(log.m_aTexts[0].startsWith("The settings were not saved to " + SettingsFile() + ": "),
                            qPrintable(log.m_aTexts[0]));
    }
  }

  void windowSettingsRoundTrip() {
    StoredSettings settings;
    settings.m_bShowPortalExits = 1;
    settings.m_bQuickSearch = 0;
    settings.m_dfCutOff = 12;
    const Started dlg(kWorld, settings);
    QVERIFY(Find<QCheckBox>(dlg.get(), "showPortalExitsCheck")->isChecked());
    QVERIFY(!Find<QCheckBox>(dlg.get(), "quickSearchCheck")->isChecked());
    QCOMPARE(Text(dlg.get(), "cutoffEdit"), QString("12"));
    // Reads the controls back into the members first, so the comparison covers the way out of the
    // window as well as the way in.
    QVERIFY(dlg->UpdateData(true));
    // Start-up fills the empty tied texts with the first picker lines, so the expected values take
    // them over; all other settings have to come back as they were given.
    settings.m_szTiedLifestone = dlg->m_settings.m_szTiedLifestone;
    settings.m_szTiedPortal = dlg->m_settings.m_szTiedPortal;
    settings.m_szLastDestination = dlg->m_settings.m_szLastDestination;  // set by the fixture
    QCOMPARE(dlg->SettingsValues(), settings);
  }

  // --- Result list and queries -------------------------------------------

  void listingsShowDescriptionsSortedWithThreeColumnsHidden() {
    const Started dlg;
    QAbstractItemModelTester tester(dlg->ResultModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    dlg->Action(kCmdListTowns)->trigger();
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation),
             QStringList({"Alder Aluvian Town (10.0N, 10.0E)", "Birch Gharu'ndim Town (10.0N, 20.0E)"}));
    QCOMPARE(dlg->ResultModel()->index(0, 0).data(Qt::DecorationRole).isNull(), false);
    // Columns are hidden by a width of 0, not removed, so the column numbers stay the same for
    // every kind of result.
    for (int c : {kColDist, kColHeading, kColRestrictions}) QCOMPARE(dlg->ColumnWidth(c), 0);
    for (int c : {kColIcon, kColLocation, kColDescription}) QVERIFY(dlg->ColumnWidth(c) > 0);
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QCOMPARE(Text(dlg.get(), "routeCount"), QString("1"));

    dlg->Action(kCmdListPortals)->trigger();
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation),
             QStringList({"Cave Gate Portal (15.0S, 30.0e) to Elm (10.0N, 11.0W)"}));
    dlg->Action(kCmdListMeetingHalls)->trigger();
    QCOMPARE(dlg->ResultModel()->rowCount(), 1);
    dlg->Action(kCmdListOutposts)->trigger();
    // No row of this world is an outpost. The empty listing also shows that the rows of the one
    // before are cleared.
    QCOMPARE(dlg->ResultModel()->rowCount(), 0);
    dlg->Action(kCmdListLifestones)->trigger();
    QCOMPARE(Cells(dlg->ResultModel(), kColDescription).size(), 1);

    // The next query shows every column again.
    dlg->Action(kCmdWithin)->trigger();
    for (int c = 0; c < kColumnCount; ++c) QVERIFY(dlg->ColumnWidth(c) > 0);
  }

  void withinAndNearbyListTheSurroundings() {
    MessageLog log;
    StoredSettings settings;
    settings.m_dfCutOff = 2;
    settings.m_bShowPortalExits = 1;
    const Started dlg(kWorld, settings);
    dlg->Action(kCmdWithin)->trigger();
    // The Meeting Hall is 1.0 north and the Lifestone 2.0 east of Alder. The second one lies
    // exactly at the cutoff of 2, so the limit is inclusive, and the source itself is not listed.
    QCOMPARE(Cells(dlg->ResultModel(), kColDist), QStringList({"1.0", "2.0"}));
    QCOMPARE(Cells(dlg->ResultModel(), kColHeading), QStringList({"N", "E"}));

    // Changed only in the control; the query has to read the fields itself to use the new value.
    Find<QLineEdit>(dlg.get(), "cutoffEdit")->setText("25");
    dlg->Action(kCmdWithin)->trigger();
    // The exit is 21 from Alder and so within 25, while the portal itself, about 32 away, is not.
    // Portal exits are listed because the setting for them was turned on above.
    QVERIFY(Cells(dlg->ResultModel(), kColLocation).contains("Exit for Cave Gate Portal (15.0S, 30.0e) to Elm (10.0N, 11.0W)"));
    const QStringList dists = Cells(dlg->ResultModel(), kColDist);
    for (int r = 1; r < dists.size(); ++r) QVERIFY(dists[r - 1].toDouble() <= dists[r].toDouble());
    QCOMPARE(Text(dlg.get(), "routeCount"), QString("1"));

    dlg->Action(kCmdNearby)->trigger();
    QVERIFY(Cells(dlg->ResultModel(), kColLocation).contains("Alder Lifestone (10.0N, 12.0E)"));
    QVERIFY(!Cells(dlg->ResultModel(), kColLocation).contains("Alder Aluvian Town (10.0N, 10.0E)"));

    // A typed source needs both directions.
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    dlg->Action(kCmdWithin)->trigger();
    QCOMPARE(log.m_aTexts, QStringList({"You must set the source coordinate directions to continue."}));
    // A refused query also empties the list, so the rows of the earlier query are not mistaken for
    // its answer.
    QCOMPARE(dlg->ResultModel()->rowCount(), 0);
  }

  void theRouteSelectorShowsOneRouteAtATime() {
    MessageLog log;
    const Started dlg;
    QAbstractItemModelTester tester(dlg->ResultModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Hands over a finished result directly, so the selector can be tested without a search job
    // and with known distances.
    dlg->OnSearchEnded(TwoRoutes());
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QCOMPARE(Text(dlg.get(), "routeCount"), QString("2"));
    QCOMPARE(Cells(dlg->ResultModel(), kColDist), QStringList({"0.0", "10.0"}));
    QCOMPARE(Text(dlg.get(), "savings"), QString("0.0"));
    auto* spin = Find<CSpinButton>(dlg.get(), "routeNumberSpin");
    // The range of the spin follows the number of routes, 1 to 2 here, and so keeps stepping
    // within them.
    QCOMPARE(spin->Lower(), 1);
    QCOMPARE(spin->Upper(), 2);

    spin->Step(1);
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("2"));
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation).size(), 3);
    // 50.0 is the distance stored with the route, not one worked out again from the places it
    // passes.
    QCOMPARE(Text(dlg.get(), "routeDistance"), QString("50.0"));
    QCOMPARE(Text(dlg.get(), "savings"), QString("-40.0"));
    spin->Step(1);  // at the end of the range
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("2"));

    // A number outside 1..m, and an emptied field, change nothing and say nothing.
    Type(*dlg, "routeNumberEdit", "5");
    // Still the three rows of route 2: the typed 5 stays in the field, but no route of that number
    // exists to be shown.
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation).size(), 3);
    Find<QLineEdit>(dlg.get(), "routeNumberEdit")->clear();
    QTest::keyClick(Find<QLineEdit>(dlg.get(), "routeNumberEdit"), Qt::Key_Backspace);
    // Neither clear() nor a backspace in an empty field emits textEdited, so the signal is sent by
    // hand to make the handler see an empty text.
    emit Find<QLineEdit>(dlg.get(), "routeNumberEdit")->textEdited(QString());
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation).size(), 3);
    Type(*dlg, "routeNumberEdit", "1");
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation).size(), 2);
    // Only digits can be typed.
    QTest::keyClicks(Find<QLineEdit>(dlg.get(), "routeNumberEdit"), "x-");
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QVERIFY(log.m_aTexts.isEmpty());

    // After a query the selector reads 1 of 1 and spinning does nothing.
    dlg->Action(kCmdListTowns)->trigger();
    spin->Step(1);
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    // Still the two towns: a step of the spin after a query must not bring back a route from the
    // earlier search.
    QCOMPARE(dlg->ResultModel()->rowCount(), 2);
  }

  void findRoutesShowsTheShortestRouteFirst() {
    const MessageLog log;
    StoredSettings settings;
    settings.m_bQuickSearch = 0;
    // Wide enough for the detour: about 32.0 from Alder to Cave Gate and 31.0 from its exit to
    // Birch, both above the default cutoff of 30.
    settings.m_dfCutOff = 100;
    const Started dlg(kWorld, settings);
    Pick(*dlg, "destinationPicker", 3);  // Birch
    dlg->Action(kCmdFindRoutes)->trigger();
    // The search runs as a job; its end shows route 1.
    QTRY_VERIFY(!dlg->IsSearching());
    QVERIFY(log.m_aTexts.isEmpty());
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QVERIFY(Text(dlg.get(), "routeCount").toInt() >= 2);  // the direct way and the one through Cave Gate
    QCOMPARE(Cells(dlg->ResultModel(), kColLocation),
             QStringList({"Alder Aluvian Town (10.0N, 10.0E)", "Birch Gharu'ndim Town (10.0N, 20.0E)"}));
    // The first row is the starting point and has nothing before it, hence the empty heading;
    // Birch then lies due east.
    QCOMPARE(Cells(dlg->ResultModel(), kColHeading), QStringList({"", "E"}));
    QCOMPARE(Text(dlg.get(), "origDistance"), QString("10.0"));
    QCOMPARE(Text(dlg.get(), "routeDistance"), QString("10.0"));
    QCOMPARE(Text(dlg.get(), "savings"), QString("0.0"));
    Type(*dlg, "routeNumberEdit", "2");
    QVERIFY(Cells(dlg->ResultModel(), kColLocation).size() > 2);
    QVERIFY(Text(dlg.get(), "routeDistance").toDouble() >= 10.0);
  }

  void spinsWriteDigitsAndStopAtTheirEnds() {
    StoredSettings settings;
    settings.m_dfCutOff = 999;
    const Started dlg(kWorld, settings);
    auto* spin = Find<CSpinButton>(dlg.get(), "cutoffSpin");
    spin->Step(1);
    // 1000 is the top of the range, so the second step has to leave it there and not wrap round or
    // go further.
    QCOMPARE(Text(dlg.get(), "cutoffEdit"), QString("1000"));
    spin->Step(1);
    QCOMPARE(Text(dlg.get(), "cutoffEdit"), QString("1000"));
    Find<QLineEdit>(dlg.get(), "cutoffEdit")->setText("");
    spin->Step(-1);  // an empty field steps from the last position
    QCOMPARE(Text(dlg.get(), "cutoffEdit"), QString("999"));
  }

  void findRoutesReportsWhatStopsIt_data() {
    QTest::addColumn<bool>("typedDestination");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("rows");
    // Needs no preparation, since the fixture starts with both panels on Alder. The answer is a
    // route of one row with all distances 0.0, which is why the count is 1.
    QTest::newRow("same location") << false << QString(kSameLocationMessage) << "1" << 1;
    QTest::newRow("destination without directions") << true << QString(kDestDirectionsMessage) << "0" << 0;
  }
  void findRoutesReportsWhatStopsIt() {
    QFETCH(bool, typedDestination);
    QFETCH(QString, message);
    QFETCH(QString, count);
    QFETCH(int, rows);
    const MessageLog log;
    const Started dlg;
    // Switching to coordinates empties the direction pickers, which is the state this row is
    // about.
    if (typedDestination) Find<QRadioButton>(dlg.get(), "destinationCoordinatesMode")->click();
    dlg->Action(kCmdFindRoutes)->trigger();
    // Some refusals may come before any job starts and some at its end; waiting covers both, as it
    // passes at once when no search is running.
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(log.m_aTexts, QStringList({message}));
    QCOMPARE(Text(dlg.get(), "routeCount"), count);
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QCOMPARE(dlg->ResultModel()->rowCount(), rows);
    if (rows == 1) {
      QCOMPARE(Cells(dlg->ResultModel(), kColDist), QStringList({"0.0"}));
      for (const char* edit : {"origDistance", "routeDistance", "savings"}) QCOMPARE(Text(dlg.get(), edit), QString("0.0"));
    }
  }

  void aRouteThroughAnUnknownEntryIsNotShown() {
    const Started dlg;
    SearchResult result;
    CRouteList routes;
    // Index 99 is not among the six entries. The route still counts, but no row is shown for it,
    // since even a partial list would describe a wrong way.
    const LocIdx unknown[] = {kAlder, 99};
    routes.Add(1.0, unknown);
    result.m_aRoutes = CRouteOrder(std::move(routes));
    dlg->OnSearchEnded(std::move(result));
    QCOMPARE(Text(dlg.get(), "routeCount"), QString("1"));
    QCOMPARE(dlg->ResultModel()->rowCount(), 0);
    QCOMPARE(Text(dlg.get(), "routeDistance"), QString());
  }

  void aSearchThatEndsWithoutRoutesEmptiesTheList() {
    const Started dlg;
    // Fills the list first, so that its being empty at the end is the work of the reset and not
    // just the starting state.
    dlg->Action(kCmdListTowns)->trigger();
    dlg->ResetResults();
    dlg->OnSearchEnded(SearchResult{});
    QCOMPARE(Text(dlg.get(), "routeCount"), QString("0"));
    // With no routes the count reads 0 while the number stays at 1, the lowest value of the
    // selector.
    QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString("1"));
    QCOMPARE(dlg->ResultModel()->rowCount(), 0);
  }

  // --- Travel rules: the Travel group, the count, the portal actions, the
  // Avoided Portals dialog and their settings ----------------------------------

  void theTravelGroupShowsTheRulesAndTheirCount() {
    const Started dlg;
    auto* level = Find<QSpinBox>(dlg.get(), "myLevel");
    auto* skip = Find<QCheckBox>(dlg.get(), "skipOtherRestrictions");
    auto* count = Find<QLabel>(dlg.get(), "portalsLeftOut");
    QCOMPARE(level->text(), QString("Any"));
    // Empty text means that no rule is set. As soon as one is, a count appears even if it is 0, so
    // the user can tell a rule without effect from no rule.
    QCOMPARE(count->text(), QString());
    level->setValue(3);  // Cave Gate is "Level 5"
    QCOMPARE(count->text(), QString("1 portal left out"));
    level->setValue(5);
    // The limit is inclusive: level 5 may use a "Level 5" portal, levels 3 and 4 may not.
    QCOMPARE(count->text(), QString("0 portals left out"));
    level->setValue(0);
    skip->setChecked(true);  // a level limit is no other restriction
    QCOMPARE(count->text(), QString("0 portals left out"));
    skip->setChecked(false);
    QCOMPARE(count->text(), QString());
    // What the window hands to the search, and saves, is what it shows.
    level->setValue(4);
    // The count reacts to the control at once, but the setting is read into the members only here,
    // before the request is made.
    QVERIFY(dlg->UpdateData(true));
    QCOMPARE(dlg->m_settings.m_nMyLevel, 4);
    QCOMPARE(dlg->MakeSearchRequest().m_travel.m_nMyLevel, 4);
  }

  void portalRowsAndPickersOfferToAvoidThePortal() {
    const Started dlg;
    dlg->OnListPortals();
    const auto& rows = dlg->ResultModel()->Table().m_aRows;
    QCOMPARE(rows.size(), std::size_t(1));
    // Lists the menu's texts and then triggers the first action, so each call also changes the
    // state. That is why the calls below depend on their order: the first avoids the portal and
    // the next one allows it again.
    const auto actionsFor = [&](LocIdx entry) {
      QMenu menu;
      dlg->AddPortalActions(menu, entry);
      QStringList texts;
      for (QAction* a : menu.actions()) texts << a->text();
      if (!menu.actions().isEmpty()) menu.actions().front()->trigger();
      return texts;
    };
    QCOMPARE(actionsFor(rows[0].m_nEntry), QStringList{"Avoid This Portal"});
    QCOMPARE(dlg->m_settings.m_avoidPortals.size(), std::size_t(1));
    QCOMPARE(Find<QLabel>(dlg.get(), "portalsLeftOut")->text(), QString("1 portal left out"));
    QCOMPARE(dlg->MakeSearchRequest().m_travel.m_avoidPortals, dlg->m_settings.m_avoidPortals);
    QCOMPARE(actionsFor(kCaveGate), QStringList{"Use This Portal Again"});
    QVERIFY(dlg->m_settings.m_avoidPortals.empty());
    // A town, like the absence of any entry, adds nothing to the menu, so no action can put
    // something other than a portal into the avoided set.
    QCOMPARE(actionsFor(kAlder), QStringList{});
    QCOMPARE(actionsFor(kNoLocation), QStringList{});
    for (const char* picker : {"sourcePicker", "destinationPicker"})
      QCOMPARE(Find<CLocationCombo>(dlg.get(), picker)->contextMenuPolicy(), Qt::CustomContextMenu);
    // Under this policy Qt sends customContextMenuRequested instead of showing a menu itself; with
    // the default policy a handler for that signal would not be called.
    QCOMPARE(Find<QTableView>(dlg.get(), "resultList")->contextMenuPolicy(), Qt::CustomContextMenu);
  }

  void theDialogListsAvoidedPortalsAndGreysGoneOnes() {
    const Started dlg;
    const CPortalKey gone{"Gone", "Elm", "1.0N", "1.0E"};
    dlg->SetPortalAvoided(kCaveGate, true);
    // Put into the set directly, because SetPortalAvoided takes a catalogue index and this portal
    // has none.
    dlg->m_settings.m_avoidPortals.insert(gone);
    // Queued before the dialog opens, because OnAvoidedPortals returns only after it is closed.
    // The timer fires inside the dialog's own event loop, where it is the active modal widget.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<CAvoidedPortalsDlg*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      QListWidget* list = dialog->List();
      QCOMPARE(list->count(), 2);
      QCOMPARE(list->item(0)->text(), QString("Cave Gate Portal (15.0S, 30.0e) to Elm (10.0N, 11.0W)"));
      QCOMPARE(list->item(1)->text(), QString("Gone Portal (1.0N, 1.0E) to Elm"));
      // Grey marks a portal that the current data file does not have; it is compared with the
      // palette's disabled text colour, so it holds for every theme.
      QCOMPARE(list->item(1)->foreground().color(), dialog->palette().color(QPalette::Disabled, QPalette::Text));
      list->setCurrentRow(0);
      dialog->UseAgainButton()->click();
      QCOMPARE(list->count(), 1);
      // Ends the dialog's event loop; until then OnAvoidedPortals does not return and the test
      // does not go on.
      dialog->accept();
    });
    dlg->OnAvoidedPortals();
    // The gone portal stays: the file may bring it back.
    QCOMPARE(dlg->m_settings.m_avoidPortals, std::set<CPortalKey>{gone});
    // One portal is still on the avoid list, yet it is not in the catalogue, so the rule is active
    // and leaves out nothing.
    QCOMPARE(Find<QLabel>(dlg.get(), "portalsLeftOut")->text(), QString("0 portals left out"));
  }

  void travelSettingsRoundTrip() {
    StoredSettings saved;
    saved.m_nMyLevel = kMaxMyLevel;
    saved.m_bSkipOtherRestrictions = 1;
    // Quotes, a tab and a byte that is not UTF-8 all have to survive the text form in which the
    // keys are stored. The literal is split after the hex escape so that "e" stays a letter.
    saved.m_avoidPortals = {{"Cave Gate", "Elm", "15.0S", "30.0e"}, {"Stra\xdf" "e", "Far \"x\"", "1.0N", "\t"}};
    QVERIFY(WriteSettings(saved));
    QCOMPARE(ReadSettings(), saved);
    const Started dlg(kWorld, saved);
    QCOMPARE(Find<QSpinBox>(dlg.get(), "myLevel")->value(), kMaxMyLevel);
    QVERIFY(Find<QCheckBox>(dlg.get(), "skipOtherRestrictions")->isChecked());
    QVERIFY(dlg->UpdateData(true));
    QCOMPARE(dlg->m_settings.m_nMyLevel, saved.m_nMyLevel);
    QCOMPARE(dlg->m_settings.m_bSkipOtherRestrictions, 1);
    // Neither start-up nor the pull may drop the second key, although this world has no such
    // portal.
    QCOMPARE(dlg->m_settings.m_avoidPortals, saved.m_avoidPortals);
  }

  void badTravelValuesGiveInitialValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("keys");
    QTest::newRow("level") << QByteArray("[General]\nm_nMyLevel=35\n") << 35 << 0;
    QTest::newRow("level not a number") << QByteArray("[General]\nm_nMyLevel=high\n") << 0 << 0;
    QTest::newRow("negative level") << QByteArray("[General]\nm_nMyLevel=-3\n") << 0 << 0;
    // Above what the level box can show, so it falls back to 0 instead of being held at the
    // maximum.
    QTest::newRow("level above the box") << QByteArray("[General]\nm_nMyLevel=10000\n") << 0 << 0;
    QTest::newRow("huge level") << QByteArray("[General]\nm_nMyLevel=99999999999999999999\n") << 0 << 0;
    // The doubled backslash puts a backslash and an n into the file, which the INI reader turns
    // into a line break. Each line is one portal with four fields parted by commas; the break at
    // the end adds no entry.
    QTest::newRow("avoid list") << QByteArray("[General]\nm_szAvoidPortals=\"Gate,Far,1.0N,2.0E\\nA,B,C,D\\n\"\n") << 0 << 2;
    // Of the four lines, one has two fields, one is empty and one has five. Only A,B,C,D has
    // exactly four and is kept, so one bad entry does not cost the others.
    QTest::newRow("broken entries skipped")
        << QByteArray("[General]\nm_szAvoidPortals=\"Gate,Far\\n\\nA,B,C,D\\nA,B,C,D,E\"\n") << 0 << 1;
    // Without quotes the INI reader makes a list of four values out of this, which is not a single
    // text, so no key is taken from it.
    QTest::newRow("not a text") << QByteArray("[General]\nm_szAvoidPortals=a, b, c, d\n") << 0 << 0;
    QTest::newRow("a number") << QByteArray("[General]\nm_szAvoidPortals=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n") << 0 << 0;
    // The first line is 10 << 20, that is 10485760, characters without a comma. It has to be
    // skipped like any other broken entry, and the good line after it still has to be found.
    QTest::newRow("ten megabytes") << QByteArray("[General]\nm_szAvoidPortals=\"") + QByteArray(10 << 20, 'x') +
                                          QByteArray("\\nA,B,C,D\"\n")
                                   << 0 << 1;
  }
  void badTravelValuesGiveInitialValues() {
    QFETCH(QByteArray, file);
    QFETCH(int, level);
    QFETCH(int, keys);
    WriteRawSettings(file);
    const StoredSettings read = ReadSettings();
    QCOMPARE(read.m_nMyLevel, level);
    QCOMPARE(read.m_avoidPortals.size(), std::size_t(keys));
    // Starts a whole window on what was read, so each row also shows that the value is one the
    // level box can display.
    const Started dlg(kWorld, read);
    QCOMPARE(Find<QSpinBox>(dlg.get(), "myLevel")->value(), level);
  }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots. The moc include
// after it is required because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
