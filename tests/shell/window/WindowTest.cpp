// The main window as the player meets it, through real key and mouse events
// on its controls: closing keys, typed coordinates, the picker search, swap
// and recent searches, size and the docked map, keyboard paths and the
// actions on result rows, the jump costs and Jump Choices, and the count of
// routes a search keeps.

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "results/RecentSearches.h"
#include "shell/about/HyperlinkStatic.h"
#include "shell/map/MapLink.h"
#include "shell/map/MapWindow.h"
#include "shell/window/Commands.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/MessageBox.h"
#include "shell/window/ResultModel.h"
#include "shell/window/Settings.h"
#include "shell/window/ViaStops.h"
#include "shell/window/WayfindDlg.h"
#include "tests/shell/window/WindowTestSupport.h"

using namespace wayfind;
using namespace wayfind::shell;
using namespace wayfind::shell::testing;

namespace {

// Labels in picker order: "Alder Aluvian Town", "Birch Gharu'ndim Town",
// "Cave Gate Portal to Elm", "Elm Sho Town".
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Alder,TownA,10.0N,10.0E,,,,Market town
Birch,TownG,10.0N,20.0E,,,,
Cave Gate,Elm,15.0S,30.0E,10.0N,11.0W,Level 5,Old cave portal
Elm,TownS,40.0S,20.0W,,,,
)";

//! A window started on `csv` (or on the sample world) as process start-up makes it.
class Started {
 public:
  // Builds a window in the order that start-up needs: the data file exists first, then the dialog
  // gets the path and the settings, and OnInitDialog runs last with both in place. A test that
  // wants a changed setting must pass it here, because the constructor already runs the
  // initialisation.
  explicit Started(const char* csv = kWorld, const StoredSettings& settings = {}) {
    QString path = WAYFIND_SAMPLE_WORLD;
    // A null csv keeps the path of the sample world. Other text is written to a Locations.csv in
    // this object's own temporary directory, so tests do not share a data file.
    if (csv != nullptr) {
      path = m_dir.filePath("Locations.csv");
      QFile file(path);
      // The QFile is local to this block, so its destructor flushes and closes the file before the
      // dialog is told to load it.
      if (file.open(QIODevice::WriteOnly)) file.write(csv);
    }
    m_pDlg = std::make_unique<CWayfindDlg>();
    m_pDlg->SetLocationsFile(path.toStdString());
    m_pDlg->ApplySettingsValues(settings);
    m_pDlg->OnInitDialog();
  }
  // Hands out a non-const pointer from a const object, which lets a test hold a const Started and
  // still drive the window.
  CWayfindDlg* operator->() const { return m_pDlg.get(); }
  CWayfindDlg* get() const { return m_pDlg.get(); }

 private:
  // Declared before the dialog, so it is destroyed after it: the directory with the data file is
  // removed once the window is gone.
  QTemporaryDir m_dir;
  std::unique_ptr<CWayfindDlg> m_pDlg;
};

//! A stand-in search that finds nothing, counting its runs.
SearchFunction CountingSearch(int& runs) {
  // The lambda holds a reference to the caller's counter, so the counter must still exist whenever
  // a search runs. Tests wait for IsSearching to turn false before they read it, because
  // triggering the command returns before the search has ended.
  return [&runs](const CCatalogue&, const SearchRequest&, ISearchHost&, const std::atomic<bool>&) {
    ++runs;
    return SearchResult{};
  };
}

//! Picks the entry a picker shows as `text`, as the user does.
void PickByText(CWayfindDlg& dlg, const char* picker, const QString& text) {
  // Finds the entry by its exact shown text, then passes the catalogue index behind it to the
  // dialog's own pick method. A picker name other than "sourcePicker" is treated as the
  // destination. A failing QVERIFY leaves this helper but not the calling test, which carries on
  // with the failure recorded.
  auto* combo = Find<CLocationCombo>(&dlg, picker);
  combo->setCurrentIndex(combo->findText(text));
  const LocIdx entry = combo->SelectedIndex();
  QVERIFY(std::string(picker) == "sourcePicker" ? dlg.PickSource(entry) : dlg.PickDestination(entry));
}

//! The texts of the Jump Choices front, joined as the command line prints them.
QString FrontLine(const QWidget* dlg) {
  // The entries share one object name, so they are collected by name in child order and the hidden
  // ones are skipped. The result reads like "Direct 108.0 · 1 jump 55.4", which lets a test
  // compare the whole front in one string.
  QStringList texts;
  for (const QToolButton* b : Find<QWidget>(dlg, "jumpFront")->findChildren<QToolButton*>("jumpFrontEntry"))
    if (b->isVisible()) texts << b->text();
  return texts.join(QString::fromUtf8(" \u00b7 "));
}

// Sends a real Ctrl+V instead of calling setText, so the text takes the path of a user's paste.
// The earlier content is selected first, so the paste replaces it and does not add to it.
void Paste(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QApplication::clipboard()->setText(text);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

// Qt Test runs each private slot as a test, apart from init and the slots ending in _data. A slot
// with a _data partner runs once for each row that the partner adds, with a new window each time
// because Started is a local of the test.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test, so settings that one test writes cannot change how the window of the
  // next one starts.
  void init() { RemoveSettings(); }

  // --- Closing ------------------------------------------------------------

  void escapeKeepsTheWindowAndEnterRunsFindRoutes() {
    // Declared before the window and therefore destroyed after it, so the log is still there while
    // the window is taken down.
    const MessageLog log;
    const Started dlg;
    int runs = 0;
    dlg->SetSearchFunction(CountingSearch(runs));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* cutoff = Find<QLineEdit>(dlg.get(), "cutoffEdit");
    cutoff->setFocus();
    // QDialog by itself rejects and hides on Escape, so a window still visible after this key
    // shows that the default has been overridden.
    QTest::keyClick(cutoff, Qt::Key_Escape);
    QVERIFY(dlg->isVisible());
    // Enter in a field takes its value and runs the window's default action.
    cutoff->selectAll();
    // The old value was selected just before, so these digits replace it. Without that they would
    // be added to the text already in the field.
    QTest::keyClicks(cutoff, "45");
    QTest::keyClick(cutoff, Qt::Key_Return);
    // QTRY_VERIFY keeps the event loop running until the search has ended or the wait times out.
    // The counter and the settings are compared only after that.
    QTRY_VERIFY(!dlg->IsSearching());
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->m_settings.m_dfCutOff, 45.0);
    QCOMPARE(runs, 1);
    Find<QCheckBox>(dlg.get(), "useTownsCheck")->setFocus();
    // Key_Enter with the keypad modifier is the Enter of the number pad, a different key code from
    // the Key_Return sent above. Both must reach the default action, here from a check box that
    // has no text to take over.
    QTest::keyClick(Find<QCheckBox>(dlg.get(), "useTownsCheck"), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(runs, 2);
    // In the result area Enter stays with the route selector.
    Find<QLineEdit>(dlg.get(), "routeNumberEdit")->setFocus();
    QTest::keyClick(Find<QLineEdit>(dlg.get(), "routeNumberEdit"), Qt::Key_Return);
    // Checked without waiting: IsSearching turns true as soon as a search is started, so a search
    // begun by this Return would already show here.
    QVERIFY(!dlg->IsSearching());
    QCOMPARE(runs, 2);
    QVERIFY(dlg->isVisible());
    // Exit still closes, through the pull from the screen.
    Find<QCheckBox>(dlg.get(), "showRestCheck")->setChecked(false);
    // The check box was changed just before without a search in between. The zero found in
    // m_bShowRest afterwards therefore shows that Exit itself reads the controls into the
    // settings.
    dlg->Action(kCmdExit)->trigger();
    QCOMPARE(log.m_aTexts, QStringList());
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->m_settings.m_bShowRest, 0);
  }

  // --- Typed coordinates ----------------------------------------------------

  void aPairInEitherFieldFillsBothNumbersAndDirections_data() {
    // The rows set the field that receives the text, whether it is pasted or typed, and what both
    // number and direction pairs must show afterwards. The pair has to be split the same way
    // whichever of the two fields gets it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::newRow("pasted into latitude") << "sourceLat" << true << "40.1S, 20.2W" << "40.1S" << "20.2W";
    // This pair has no comma, so a blank alone must be enough to separate the two halves.
    QTest::newRow("pasted into longitude") << "sourceLon" << true << "40.1S 20.2W" << "40.1S" << "20.2W";
    QTest::newRow("chat line") << "sourceLat" << true << "Ulfa says, \"at 40.1S, 20.2W by the well\"" << "40.1S"
                               << "20.2W";
    QTest::newRow("typed into latitude") << "sourceLat" << false << "40.1S, 20.2W" << "40.1S" << "20.2W";
    QTest::newRow("typed into longitude") << "sourceLon" << false << "40.1S, 20.2W" << "40.1S" << "20.2W";
    // One number with a lower-case letter sets just its own half: the latitude becomes 12.3 with
    // S. The longitude stays empty with no direction chosen, which the test's helper shows as a
    // lone "?".
    QTest::newRow("a letter with the number") << "sourceLat" << false << "12.3s" << "12.3S" << "?";
  }
  void aPairInEitherFieldFillsBothNumbersAndDirections() {
    QFETCH(QString, field);
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    const Started dlg;
    dlg->show();
    // The coordinate fields take typing only in this mode, so the mode is chosen before text goes
    // in.
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    auto* edit = Find<QLineEdit>(dlg.get(), qPrintable(field));
    // With N chosen, "12.3S" still means south.
    Find<CLocationCombo>(dlg.get(), "sourceLatDir")->SetSelection(0);
    if (paste) {
      Paste(edit, text);
    } else {
      edit->setFocus();
      QTest::keyClicks(edit, text);
    }
    // Joins a number field with its direction, so "40.1" and "S" compare as "40.1S". A direction
    // box without a selection has index -1 and gives "?", which keeps an unset direction apart
    // from an empty text.
    const auto shown = [&](const char* number, const char* direction) {
      const int dir = Find<CLocationCombo>(dlg.get(), direction)->currentIndex();
      return Text(dlg.get(), number) + (dir < 0 ? "?" : Find<CLocationCombo>(dlg.get(), direction)->itemText(dir));
    };
    QCOMPARE(shown("sourceLat", "sourceLatDir"), lat);
    QCOMPARE(shown("sourceLon", "sourceLonDir"), lon);
    // The dialog's own copy of the latitude must already match the field, although no search or
    // other command has pulled the controls.
    QCOMPARE(QString::fromStdString(dlg->m_szSrcLat), Text(dlg.get(), "sourceLat"));
  }

  // Each row has one unusable field, and the message must name that field and its fault. The
  // limits differ: 95 is too large as a latitude, where 90 is the bound, while a longitude fails
  // only past 180, as 180.5 does.
  void aFieldThatCannotBeUsedIsMarkedAndNamedInsteadOfSearching_data() {
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc" << "20.2" << "Source latitude \"abc\" is not a number.";
    QTest::newRow("latitude over 90") << "95" << "20.2" << "Source latitude 95 is beyond 90.";
    QTest::newRow("longitude over 180") << "40.1" << "180.5" << "Source longitude 180.5 is beyond 180.";
    QTest::newRow("empty") << "40.1" << "" << "Source longitude is empty: please enter a number.";
  }
  void aFieldThatCannotBeUsedIsMarkedAndNamedInsteadOfSearching() {
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(QString, message);
    MessageLog log;
    const Started dlg;
    int runs = 0;
    dlg->SetSearchFunction(CountingSearch(runs));
    dlg->show();
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    // Both directions are chosen up front, so the number under test is the one thing left to
    // complain about.
    Find<CLocationCombo>(dlg.get(), "sourceLatDir")->SetSelection(1);
    Find<CLocationCombo>(dlg.get(), "sourceLonDir")->SetSelection(1);
    QTest::keyClicks(Find<QLineEdit>(dlg.get(), "sourceLat"), lat);
    QTest::keyClicks(Find<QLineEdit>(dlg.get(), "sourceLon"), lon);
    dlg->Action(kCmdFindRoutes)->trigger();
    // Comparing the whole list shows that exactly one message appeared. The zero count then shows
    // that the search function was not called at all.
    QCOMPARE(log.m_aTexts, QStringList({message}));
    QCOMPARE(runs, 0);
    // Works out the faulty field from the expected message: "Source latitude 95 is beyond 90."
    // contains "latitude" and gives sourceLat, and the longitude messages give sourceLon.
    const char* wrong = message.contains("latitude") ? "sourceLat" : "sourceLon";
    QVERIFY(Find<QLineEdit>(dlg.get(), wrong)->property("invalid").toBool());
    // The refused field also gets the focus, so the user can correct it straight away.
    QCOMPARE(dlg->focusWidget(), Find<QLineEdit>(dlg.get(), wrong));
    // Mended, the mark goes and the search runs with the texts as typed.
    auto* edit = Find<QLineEdit>(dlg.get(), wrong);
    edit->selectAll();
    // 12.34 lies within both limits, so the same text mends either field. The mark must vanish
    // while typing, before the next search is asked for.
    QTest::keyClicks(edit, "12.34");
    QVERIFY(!edit->property("invalid").toBool());
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(runs, 1);
    // The request carries the latitude as text. In the latitude rows that is the new "12.34", and
    // in the longitude rows it is the "40.1" from the table, neither rounded nor padded.
    QCOMPARE(dlg->MakeSearchRequest().m_source.m_szLat, wrong == QString("sourceLat") ? "12.34" : lat.toStdString());
  }

  // --- Pickers -------------------------------------------------------------

  void typingIntoAPickerFindsAnyPartTownsFirst() {
    // The null argument selects the sample world, which has enough places to make searching and
    // filtering meaningful.
    const Started dlg(nullptr);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* picker = Find<CLocationCombo>(dlg.get(), "destinationPicker");
    picker->setFocus();
    // The keys are sent to the closed picker. The first must open the pop-up, and the whole word,
    // first letter included, must end up in its search field.
    QTest::keyClicks(picker, "sarv");
    QVERIFY(picker->Popup()->isVisible());
    QCOMPARE(picker->Popup()->SearchField()->text(), QString("sarv"));
    QCOMPARE(picker->Popup()->List()->currentIndex().data().toString(), QString("Sarvanth Gharu'ndim Town"));
    QVERIFY(!picker->Popup()->List()->currentIndex().data(Qt::DecorationRole).isNull());
    QTest::keyClick(picker->Popup()->SearchField(), Qt::Key_Return);
    QVERIFY(!picker->Popup()->isVisible());
    QCOMPARE(picker->currentText(), QString("Sarvanth Gharu'ndim Town"));
    QCOMPARE(Text(dlg.get(), "destinationDescription"), QString("Garden town around a deep spring, figs, pomegranates, and shade"));

    // A space types a space; the kind filter narrows the list.
    QTest::keyClicks(picker, "east gate");
    QCOMPARE(picker->Popup()->SearchField()->text(), QString("east gate"));
    // The kind filter works together with the typed text: the model behind the list then holds
    // entries that pass both.
    QTest::mouseClick(Find<QWidget>(picker->Popup(), "kindPortals"), Qt::LeftButton);
    const QAbstractItemModel* matches = picker->Popup()->List()->model();
    // An empty list would let the loop below pass without checking anything, so a match is
    // required first.
    QVERIFY(matches->rowCount() > 0);
    for (int r = 0; r < matches->rowCount(); ++r) QVERIFY(matches->index(r, 0).data().toString().contains("Portal"));
    QTest::keyClick(picker->Popup()->SearchField(), Qt::Key_Down);
    // Down moves from the first match to the next one. The text is read before Return, because
    // Return closes the pop-up and the comparison needs the entry that was current in it.
    const QString second = picker->Popup()->List()->currentIndex().data().toString();
    QTest::keyClick(picker->Popup()->SearchField(), Qt::Key_Return);
    QCOMPARE(picker->currentText(), second);
    // Escape closes the pop-up and keeps the entry.
    QTest::keyClicks(picker, "zz");
    QTest::keyClick(picker->Popup()->SearchField(), Qt::Key_Escape);
    QVERIFY(!picker->Popup()->isVisible());
    QCOMPARE(picker->currentText(), second);
    QVERIFY(dlg->isVisible());
  }

  // --- Swap, remember, recent ---------------------------------------------

  void aFirstStartPicksTwoTownsAndTheNextStartTheLastPlaces() {
    {
      // The inner block destroys the first window before the second is made, so the values can
      // travel only through the stored settings.
      const Started dlg;
      QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourcePicker")->currentText(), QString("Alder Aluvian Town"));
      QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->currentText(), QString("Birch Gharu'ndim Town"));
      // The destination becomes typed coordinates, the source Elm; Exit saves them.
      Find<QRadioButton>(dlg.get(), "destinationCoordinatesMode")->click();
      QTest::keyClicks(Find<QLineEdit>(dlg.get(), "destinationLat"), "40.1S, 20.2W");
      // Indexes follow the order of the data lines from zero: Alder 0, Birch 1, Cave Gate 2, Elm
      // 3.
      dlg->PickSource(3);
      dlg->show();
      dlg->Action(kCmdExit)->trigger();
      // The test writes the settings itself after Exit has pulled the controls. In the other order
      // the last picks could be absent from what is stored.
      QVERIFY(WriteSettings(dlg->SettingsValues()));
    }
    const Started again(kWorld, ReadSettings());
    QCOMPARE(Find<CLocationCombo>(again.get(), "sourcePicker")->currentText(), QString("Elm Sho Town"));
    QVERIFY(Find<QRadioButton>(again.get(), "destinationCoordinatesMode")->isChecked());
    QCOMPARE(Text(again.get(), "destinationLat"), QString("40.1"));
    QCOMPARE(Find<CLocationCombo>(again.get(), "destinationLonDir")->currentText(), QString("W"));
    // Elm lies at 40.0S, 20.0W and the typed point at 40.1S, 20.2W. The offsets 0.1 and 0.2 give
    // the square root of 0.05, about 0.22, shown as 0.2. The distance is thus filled in at
    // start-up, before a search.
    QCOMPARE(Text(again.get(), "distanceFromSource"), QString("0.2"));
  }

  void swapExchangesThePanelsTypedCoordinatesIncluded() {
    const Started dlg;
    dlg->show();
    // The key shortcut used further down works only in the active window, so the test asks for
    // activation and waits for it.
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    // Sets up two unlike panels: the source holds typed coordinates, 12.5N and 3W, and the
    // destination holds the picked Birch. The swap has to carry over the mode, the numbers and the
    // directions.
    Paste(Find<QLineEdit>(dlg.get(), "sourceLon"), "12.5N 3W");
    QTest::mouseClick(Find<QWidget>(dlg.get(), "swapButton"), Qt::LeftButton);
    QVERIFY(Find<QRadioButton>(dlg.get(), "sourceLocationMode")->isChecked());
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourcePicker")->currentText(), QString("Birch Gharu'ndim Town"));
    QVERIFY(Find<QRadioButton>(dlg.get(), "destinationCoordinatesMode")->isChecked());
    QCOMPARE(Text(dlg.get(), "destinationLat"), QString("12.5"));
    QCOMPARE(Text(dlg.get(), "destinationLon"), QString("3"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationLatDir")->currentText(), QString("N"));
    // The shortcut runs the same exchange a second time, so the first arrangement must come back.
    QTest::keyClick(dlg.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->isChecked());
    QCOMPARE(Text(dlg.get(), "sourceLon"), QString("3"));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->currentText(), QString("Birch Gharu'ndim Town"));
    // Clicking the mode already chosen keeps the picked entry.
    Find<QRadioButton>(dlg.get(), "destinationLocationMode")->click();
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->currentText(), QString("Birch Gharu'ndim Town"));
  }

  void recentRunsAnEarlierSearchWithItsOptions() {
    const MessageLog log;
    const Started dlg;
    int runs = 0;
    dlg->SetSearchFunction(CountingSearch(runs));
    dlg->show();
    dlg->Action(kCmdFindRoutes)->trigger();  // Alder to Birch
    QTRY_VERIFY(!dlg->IsSearching());
    // Makes the second search differ from the first in both its destination and its options, so
    // each gets an entry of its own in the list.
    dlg->PickDestination(3);
    Find<QCheckBox>(dlg.get(), "useTownsCheck")->click();
    dlg->Action(kCmdFindRoutes)->trigger();  // Alder to Elm, with towns
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(dlg->RecentSearches().size(), std::size_t(2));
    auto* menu = Find<QMenu>(dlg.get(), "recentMenu");
    // The newest search comes first. The numbers serve as mnemonics, and an option that was on is
    // named in brackets, here "(towns)"; the older search ran without it and has no brackets.
    QCOMPARE(menu->actions().at(0)->text(), QString("&1 Alder Aluvian Town \u2192 Elm Sho Town (towns)"));
    QCOMPARE(menu->actions().at(1)->text(), QString("&2 Alder Aluvian Town \u2192 Birch Gharu'ndim Town"));
    // The button opens the menu; a click on an entry runs it.
    auto* button = Find<QToolButton>(dlg.get(), "recentButton");
    // Queued before the button is clicked, because that click may not return while the menu is
    // open. The lambda then runs inside the menu's own event loop and makes the choice there.
    QTimer::singleShot(0, [menu] {
      QTRY_VERIFY(menu->isVisible());
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(runs, 3);
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->currentText(), QString("Birch Gharu'ndim Town"));
    // The earlier search ran without towns, so repeating it must clear the box that the later
    // search had left ticked.
    QVERIFY(!Find<QCheckBox>(dlg.get(), "useTownsCheck")->isChecked());
    // The repeated search becomes the newest entry and takes first place in the menu.
    QCOMPARE(menu->actions().at(0)->text(), QString("&1 Alder Aluvian Town \u2192 Birch Gharu'ndim Town"));
    // Kept between runs.
    QCOMPARE(DecodeRecent(dlg->SettingsValues().m_szRecentSearches), dlg->RecentSearches());
  }

  // --- Size and the docked map -----------------------------------------------

  void theMapDocksBesideTheControlsOnALaptopScreenAndPicksWhileTheWindowRuns() {
    // The test screen is 1366 by 768 pixels (see CMakeLists.txt).
    const Started dlg;
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* map = new CMapLink(*dlg.get(), MapSettings{});
    const QRect screen = dlg->screen()->availableGeometry();
    // Taken before the map is docked, as the base for the size checks at the end of the test.
    const int listHeight = Find<QTableView>(dlg.get(), "resultList")->height();
    int picked = -1;
    // As the program runs it: the main window modal, the map docked in it.
    QTimer::singleShot(0, [&] {
      map->Action()->trigger();
      QTRY_VERIFY(map->Window()->isVisible());
      // Docking changes the layout over several events, so the width is waited for before
      // positions are measured.
      QTRY_VERIFY(map->Window()->width() > 300);
      QVERIFY(screen.contains(dlg->frameGeometry()));
      const QWidget* body = Find<QWidget>(dlg.get(), "body");
      // Positions are compared in screen coordinates, since the controls and the map need not
      // share a parent widget.
      const QRect controls(body->mapToGlobal(QPoint(0, 0)), body->size());
      for (QWidget* control : body->findChildren<QWidget*>()) {
        // Hidden controls are skipped: they take up no visible room, and their geometry may be out
        // of date.
        if (!control->isVisible()) continue;
        const QRect r(control->mapToGlobal(QPoint(0, 0)), control->size());
        QVERIFY2(!r.intersects(QRect(map->Window()->mapToGlobal(QPoint(0, 0)), map->Window()->size())),
                 qPrintable(control->objectName()));
      }
      QVERIFY(controls.right() < map->Window()->mapToGlobal(QPoint(0, 0)).x());
      // Ctrl+click sets the source, Ctrl+right-click the destination.
      CMapWindow* window = map->Window();
      // Turns a catalogue index into the pixel where the map draws that place, so the clicks below
      // hit it whatever the map's scale and offset are.
      const auto at = [&](LocIdx i) { return window->ScreenPos(OwnPoint(dlg->Catalogue().m_aLocations[i])).toPoint(); };
      // Elm, index 3, becomes the source and Cave Gate, index 2, the destination. Both clicks
      // arrive while the main window is modal, which works only if the map belongs to that window.
      QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, at(3));
      QTest::mouseClick(window, Qt::RightButton, Qt::ControlModifier, at(2));
      picked = static_cast<int>(Find<CLocationCombo>(dlg.get(), "sourcePicker")->SelectedIndex());
      // Ends the exec call below, so the test can go on.
      dlg->Action(kCmdExit)->trigger();
    });
    dlg->exec();
    // The variable starts at -1, so a 3 also shows that the queued steps got as far as reading the
    // picker.
    QCOMPARE(picked, 3);
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->SelectedIndex(), LocIdx(2));
    // The list grows with the window, its last column with the list.
    dlg->show();
    // Shrinks the window to its minimum height first, so the growth that follows has a known
    // start.
    dlg->resize(dlg->width(), dlg->minimumHeight());
    QTRY_COMPARE(Find<QTableView>(dlg.get(), "resultList")->height() <= listHeight, true);
    dlg->resize(dlg->width() + 200, dlg->height() + 120);
    auto* list = Find<QTableView>(dlg.get(), "resultList");
    QTRY_VERIFY(list->height() > listHeight);
    dlg->Action(kCmdListTowns)->trigger();
    int widths = 0;
    // Hidden columns count as zero. The visible widths must add up to at least the viewport, so no
    // empty strip remains to the right of the last column.
    for (int c = 0; c < kColumnCount; ++c) widths += list->isColumnHidden(c) ? 0 : list->columnWidth(c);
    QVERIFY(widths >= list->viewport()->width());
  }

  // --- Keyboard ---------------------------------------------------------------

  void tabStartsAtTheSourcePickerAndPassesOverReadOnlyFields() {
    const Started dlg;
    dlg->show();
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    QCOMPARE(QApplication::focusWidget(), Find<QWidget>(dlg.get(), "sourcePicker"));
    const auto tabStops = [&] {
      QStringList names;
      // Sixty presses are meant to go past the last stop and round again, so names can repeat. The
      // number must stay at least as large as the count of tab stops, or fields late in the order
      // would be missed.
      for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* w = QApplication::focusWidget();
        const auto* edit = qobject_cast<const QLineEdit*>(w);
        // The prefix marks a read-only field that took the focus, for example "read-only
        // totalCount", so one filter on the list finds such stops.
        names << (edit != nullptr && edit->isReadOnly() ? "read-only " : "") + w->objectName();
      }
      return names;
    };
    const QStringList first = tabStops();
    QVERIFY(first.filter("read-only").isEmpty());
    QVERIFY(first.contains("cutoffEdit"));
    QVERIFY(!first.contains("sourceLat"));
    // A field that can be typed into is a tab stop again.
    Find<QRadioButton>(dlg.get(), "sourceCoordinatesMode")->click();
    QVERIFY(tabStops().contains("sourceLat"));
    // Screen readers still reach the read-only fields.
    QVERIFY(!Find<QLineEdit>(dlg.get(), "totalCount")->accessibleName().isEmpty());
    // The policy is a set of bits. This tests the click bit alone, so the field may leave the tab
    // order and still take the focus by mouse, for instance to copy its text.
    QVERIFY(Find<QLineEdit>(dlg.get(), "totalCount")->focusPolicy() & Qt::ClickFocus);
  }

  void everyCommandIsInAMenuWithAMnemonicAndTheFocusStaysAfterASearch() {
    const Started dlg;
    int runs = 0;
    dlg->SetSearchFunction(CountingSearch(runs));
    dlg->show();
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    QStringList titles;
    QList<QAction*> inMenus;
    for (QAction* menu : dlg->MenuBar()->actions()) {
      titles << menu->text();
      // Collects the direct entries of each top menu. The toolbar check compares QAction pointers,
      // so a button passes only if it shares the very action of the menu, not a second one with
      // the same text.
      inMenus << menu->menu()->actions();
    }
    QCOMPARE(titles, QStringList({"&File", "&Search", "&View", "&Help"}));
    for (QAction* action : Find<QToolBar>(dlg.get(), "toolbar")->actions()) {
      if (action->isSeparator()) continue;
      // Buttons that open a menu of their own are exempt here and in the mnemonic check.
      QVERIFY2(inMenus.contains(action) || action->menu() != nullptr, qPrintable(action->objectName()));
      QVERIFY2(action->text().contains('&') || action->menu() != nullptr, qPrintable(action->text()));
    }
    QVERIFY(inMenus.contains(Find<QMenu>(dlg.get(), "recentMenu")->menuAction()));
    // Alt and the letter open a menu.
    QTest::keyClick(dlg.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(Find<QMenu>(dlg.get(), "searchMenu")->isVisible());
    // The key goes to the menu and closes it, so the focus checks below start without an open
    // pop-up.
    QTest::keyClick(Find<QMenu>(dlg.get(), "searchMenu"), Qt::Key_Escape);
    QTRY_VERIFY(!Find<QMenu>(dlg.get(), "searchMenu")->isVisible());
    // After a search the focus is where it was.
    auto* cutoff = Find<QLineEdit>(dlg.get(), "cutoffEdit");
    cutoff->setFocus();
    QTest::keyClick(cutoff, Qt::Key_F5);
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(runs, 1);
    // Waited for, since the focus may come back only after further events once the search is over.
    QTRY_COMPARE(QApplication::focusWidget(), cutoff);
  }

  // --- Rows ---------------------------------------------------------------------

  void rowsSetThePanelsCopyAndShowOnTheMap() {
    const Started dlg;
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* map = new CMapLink(*dlg.get(), MapSettings{});
    // The rows hold towns alone, so row numbers differ from catalogue indexes: Elm is row 2 here
    // but index 3 in the catalogue.
    dlg->Action(kCmdListTowns)->trigger();  // Alder, Birch, Elm
    auto* list = Find<QTableView>(dlg.get(), "resultList");
    // Gives the centre in viewport coordinates, which is why the mouse events below are sent to
    // the viewport and not to the table itself.
    const auto rowCentre = [&](int row) { return list->visualRect(list->model()->index(row, kColLocation)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->currentText(), QString("Elm Sho Town"));

    // The context menu of a row, answered by a click on one of its entries.
    const auto choose = [&](int row, const char* action) {
      // The answer is queued before the menu is asked for, because sending the event may not
      // return until the menu has closed.
      QTimer::singleShot(0, [action] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), QString("rowContextMenu"));
        // The entry is looked up by object name and must be enabled, so a change of its wording
        // does not break the test.
        auto* chosen = menu->findChild<QAction*>(action);
        QVERIFY(chosen != nullptr && chosen->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
      });
      // QTest's mouse clicks do not produce a context menu event, so one is built by hand. It
      // needs the position twice: in the viewport to find the row and on the screen to place the
      // menu.
      QContextMenuEvent event(QContextMenuEvent::Mouse, rowCentre(row), list->viewport()->mapToGlobal(rowCentre(row)));
      QApplication::sendEvent(list->viewport(), &event);
    };
    choose(1, "setAsSourceAction");
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "sourcePicker")->currentText(), QString("Birch Gharu'ndim Town"));
    choose(0, "setAsDestinationAction");
    QCOMPARE(Find<CLocationCombo>(dlg.get(), "destinationPicker")->currentText(), QString("Alder Aluvian Town"));
    choose(2, "copyCoordinatesAction");
    QCOMPARE(QApplication::clipboard()->text(), QString("40.0S, 20.0W"));
    choose(2, "showOnMapAction");
    QTRY_VERIFY(map->Window()->isVisible());
    const MapPoint elm = OwnPoint(dlg->Catalogue().m_aLocations[3]);
    // Showing a place must centre the map on it. The horizontal and vertical offsets from the
    // middle together must stay below two pixels, which leaves room for rounding.
    QTRY_VERIFY((map->Window()->ScreenPos(elm) - QPointF(map->Window()->width() / 2.0, map->Window()->height() / 2.0))
                    .manhattanLength() < 2);
  }

  void optionsHaveTipsAndAnEmptyAnswerSaysSo() {
    StoredSettings settings;
    // With the four kinds switched off, a nearby search has nothing it may list, which gives the
    // empty answer this test needs.
    settings.m_bShowTowns = 0;
    settings.m_bShowLifestones = 0;
    settings.m_bShowPortals = 0;
    settings.m_bShowRest = 0;
    const Started dlg(kWorld, settings);
    dlg->show();
    for (const char* group : {"groupFindRouteOptions", "groupNearbyWithinOptions", "groupSource", "groupDestination",
                              "groupTiedLifestone", "groupTiedPortal"})
      for (QWidget* w : Find<QWidget>(dlg.get(), group)->findChildren<QWidget*>()) {
        const bool option = qobject_cast<QAbstractButton*>(w) || w->objectName() == "cutoffEdit" ||
                            w->objectName().startsWith("tied");
        // Only direct children of the group are held to the rule, and tool buttons are left out.
        // Inner parts of compound controls would otherwise be reported as well.
        if (option && qobject_cast<QToolButton*>(w) == nullptr && w->parentWidget() == Find<QWidget>(dlg.get(), group))
          QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
      }
    auto* note = Find<QLabel>(dlg.get(), "emptyNote");
    // Before a command has run the list is empty too, yet the note stays hidden: it speaks about
    // an answer, not about an empty table.
    QVERIFY(!note->isVisible());
    dlg->Action(kCmdNearby)->trigger();  // Alder: nothing of a kind that is shown
    QCOMPARE(dlg->ResultModel()->rowCount(), 0);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString("No locations found."));
    Find<QCheckBox>(dlg.get(), "showRestCheck")->click();
    dlg->Action(kCmdListTowns)->trigger();
    QVERIFY(!note->isVisible());
  }

  // --- Nearest by Travel and via stops -------------------------------------------

  void nearestByTravelStepsThroughItsAnswersAndViaStopsAreFollowed() {
    const Started dlg(nullptr);  // the sample world
    // Turns a label into a catalogue index by way of the source picker's list. value() throws when
    // no label matches, so a misspelt name stops the test and does not pick another place.
    const auto entry = [&](const char* label) {
      const PickerList& source = dlg->Pickers().m_source;
      return source.Entries()[source.FindNoCase(label).value()].m_nIndex;
    };
    auto* destination = Find<CLocationCombo>(dlg.get(), "destinationPicker");
    auto* routeNumber = Find<QLineEdit>(dlg.get(), "routeNumberEdit");
    QVERIFY(dlg->PickSource(entry("Hollin's Rest Aluvian Town")));
    // Lifestones unless another kind is chosen; the portal's lifestone first.
    dlg->Action(kCmdNearestByTravel)->trigger();
    QCOMPARE(Find<QLineEdit>(dlg.get(), "routeCount")->text(), QString("5"));
    QCOMPARE(destination->currentText(), QString("Quenby Mill Lifestone"));
    // The answers are ordered by travel, not by origDistance: the first has a route of 2.8 and an
    // origDistance of 19.6, while the second comes later although its origDistance is just 3.9.
    QCOMPARE(Find<QLineEdit>(dlg.get(), "routeDistance")->text(), QString("2.8"));
    QCOMPARE(Find<QLineEdit>(dlg.get(), "origDistance")->text(), QString("19.6"));
    // Setting the text in code does not emit editingFinished as typing and leaving the field
    // would, so the handler is called directly.
    routeNumber->setText("2");
    dlg->OnRouteNumberChanged();
    QCOMPARE(destination->currentText(), QString("Hollin's Rest Lifestone"));
    QCOMPARE(Find<QLineEdit>(dlg.get(), "origDistance")->text(), QString("3.9"));
    Find<QMenu>(dlg.get(), "nearestKindMenu")->actions().at(0)->trigger();  // Towns
    // The command's tip names the chosen kind, so the user can see what the next run will look
    // for.
    QVERIFY(dlg->Action(kCmdNearestByTravel)->toolTip().endsWith("Towns"));
    dlg->Action(kCmdNearestByTravel)->trigger();
    QVERIFY(destination->currentText().endsWith("Town"));
    // The source is itself a town, and it must not be offered as the nearest one.
    QVERIFY(destination->currentText() != QString("Hollin's Rest Aluvian Town"));

    // The destination as a via stop, then a route through it.
    QVERIFY(dlg->PickDestination(entry("Quenby Mill Lifestone")));
    // The button takes over the current destination as a stop, so the stop is picked as
    // destination first and the real destination afterwards.
    Find<QPushButton>(dlg.get(), "addViaButton")->click();
    QCOMPARE(dlg->ViaStops().Texts(), std::vector<std::string>{"Quenby Mill Lifestone"});
    QVERIFY(dlg->PickDestination(entry("Orrin's Landing Aluvian Town")));
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    const std::vector<CResultRow>& rows = dlg->ResultModel()->Table().m_aRows;
    QCOMPARE(rows.size(), std::size_t{5});
    // Five rows mean that index 2 is the middle one: the route passes through the stop on its way
    // and does not end there.
    QCOMPARE(rows[2].m_nEntry, entry("Quenby Mill Lifestone"));
    QCOMPARE(Find<QLineEdit>(dlg.get(), "routeDistance")->text(), QString("4.8"));
    QCOMPARE(Find<QLineEdit>(dlg.get(), "origDistance")->text(), QString("15.7"));
    // Removing the stop hides the list; the route is direct again.
    Find<QPushButton>(dlg.get(), "viaRemoveButton")->click();
    QVERIFY(dlg->ViaStops().Places().empty());
    QVERIFY(dlg->ViaStops().isHidden());
  }

  // --- Jump costs and Jump Choices -----------------------------------------

  void aCostFieldRefusesWhatIsNoCostAndFindRoutesDoesNotSearch_data() {
    // Two kinds of refusal are told apart. "abc" and "2,5" cannot be read as numbers and get the
    // general message. "-1", "nan" and "inf" can be read as numbers but are no valid cost, so the
    // message names the field.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString number = "Please enter a number.";
    const QString jump = "The Jump Cost must be a number of 0 or more.";
    const QString recall = "The Recall Cost must be a number of 0 or more.";
    QTest::newRow("negative jump cost") << "jumpCostEdit" << "-1" << jump;
    QTest::newRow("nan jump cost") << "jumpCostEdit" << "nan" << jump;
    QTest::newRow("infinite recall cost") << "recallCostEdit" << "inf" << recall;
    QTest::newRow("negative recall cost") << "recallCostEdit" << "-0.5" << recall;
    QTest::newRow("text in jump cost") << "jumpCostEdit" << "abc" << number;
    QTest::newRow("decimal comma in recall cost") << "recallCostEdit" << "2,5" << number;
  }
  void aCostFieldRefusesWhatIsNoCostAndFindRoutesDoesNotSearch() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const MessageLog log;
    const Started dlg;
    int runs = 0;
    dlg->SetSearchFunction(CountingSearch(runs));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* edit = Find<QLineEdit>(dlg.get(), qPrintable(field));
    QVERIFY(!edit->toolTip().isEmpty() && !edit->accessibleName().isEmpty());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Triggered with the refused text still in the field, so the pull from the controls that
    // precedes a search has to catch it.
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(log.m_aTexts, QStringList{message});
    QCOMPARE(runs, 0);
    // Both costs start at 0, so a sum of 0 shows that neither was changed. After the valid entry
    // the sum must be 2.5, whichever of the two fields the row uses, which keeps the check the
    // same for all rows.
    QCOMPARE(dlg->m_settings.m_dfJumpCost + dlg->m_settings.m_dfRecallCost, 0.0);
    // A cost is taken, and the search runs.
    edit->selectAll();
    QTest::keyClicks(edit, "2.5");
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(runs, 1);
    QCOMPARE(dlg->m_settings.m_dfJumpCost + dlg->m_settings.m_dfRecallCost, 2.5);
  }

  // On the sample world: nothing new is shown with the options off; a jump
  // cost shows the Route Cost and jumps of the least-cost route; Jump
  // Choices shows the front, and a click on an entry shows its route.
  void jumpCostsShowTheRouteCostAndJumpChoicesTheFront() {
    const MessageLog log;
    const Started dlg(nullptr);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    PickByText(*dlg.get(), "sourcePicker", "Hollin's Rest Aluvian Town");
    PickByText(*dlg.get(), "destinationPicker", "Tamarqesh Gharu'ndim Town");
    auto* cost = Find<QLineEdit>(dlg.get(), "routeCost");
    auto* jumps = Find<QLabel>(dlg.get(), "routeJumps");
    auto* front = Find<QWidget>(dlg.get(), "jumpFront");
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    // Without costs the shortest route wins, whatever its number of jumps.
    QCOMPARE(Text(dlg.get(), "routeDistance"), QString("9.9"));
    QVERIFY(!cost->isVisible() && !jumps->isVisible() && !front->isVisible());

    auto* jumpCost = Find<QLineEdit>(dlg.get(), "jumpCostEdit");
    jumpCost->selectAll();
    // With 5 added for each jump, the 5-jump route costs 13.2 + 5 × 5 = 38.2. The shortest route
    // has 7 jumps and would cost 9.9 + 35 = 44.9, and the 6-jump one 10.2 + 30 = 40.2, so a longer
    // route is now the cheapest.
    QTest::keyClicks(jumpCost, "5");
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(Text(dlg.get(), "routeDistance"), QString("13.2"));
    QVERIFY(cost->isVisible() && jumps->isVisible() && !front->isVisible());
    QCOMPARE(cost->text(), QString("38.2"));
    QCOMPARE(jumps->text(), QString("5 jumps"));

    jumpCost->selectAll();
    // Sets the cost back to 0, so the front below is compared by distance alone and the Route Cost
    // is hidden again.
    QTest::keyClicks(jumpCost, "0");
    auto* choices = Find<QCheckBox>(dlg.get(), "jumpChoicesCheck");
    QVERIFY(!choices->toolTip().isEmpty());
    choices->click();
    // While Jump Choices is on, the quick search option cannot be changed.
    QVERIFY(!Find<QCheckBox>(dlg.get(), "quickSearchCheck")->isEnabled());
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QVERIFY(front->isVisible() && jumps->isVisible() && !cost->isVisible());
    // An entry stands for the shortest route with that number of jumps, and each further jump must
    // make it shorter. The last, 7 jumps at 9.9, is the route that the plain search found and is
    // the one shown first.
    QCOMPARE(FrontLine(dlg.get()),
             QString::fromUtf8("Direct 108.0 \u00b7 1 jump 55.4 \u00b7 2 jumps 37.7 \u00b7 3 jumps 28.8 \u00b7 "
                               "4 jumps 20.9 \u00b7 5 jumps 13.2 \u00b7 6 jumps 10.2 \u00b7 7 jumps 9.9"));
    QCOMPARE(jumps->text(), QString("7 jumps"));
    QVERIFY(front->geometry().bottom() < Find<QTableView>(dlg.get(), "resultList")->geometry().top());
    // Route numbers count from the shortest route, the reverse of the order on the front. With
    // eight entries the 7-jump route is number 1, so 2 jumps is number 6 and Direct is number 8.
    for (const auto& [entry, number, distance] : {std::tuple{"2 jumps 37.7", "6", "37.7"}, {"Direct 108.0", "8", "108.0"}}) {
      QToolButton* button = nullptr;
      // The buttons share one object name, so the wanted one is found by its text.
      for (QToolButton* b : front->findChildren<QToolButton*>("jumpFrontEntry"))
        if (b->text() == entry) button = b;
      QVERIFY(button != nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(Text(dlg.get(), "routeNumberEdit"), QString(number));
      QCOMPARE(Text(dlg.get(), "routeDistance"), QString(distance));
      QVERIFY(button->isChecked());
    }
    // Direct was clicked last, so its values remain: no jumps, and two rows, one for each end of
    // the route.
    QCOMPARE(jumps->text(), QString("0 jumps"));
    QCOMPARE(dlg->ResultModel()->rowCount(), 2);
    // Nearest by Travel answers routes to many places: no front.
    dlg->Action(kCmdNearestByTravel)->trigger();
    QVERIFY(!front->isVisible());
    QCOMPARE(log.m_aTexts, QStringList());
  }

  void keepAtMostShowsNoLimitAndReachesTheSearch() {
    const MessageLog log;
    StoredSettings settings;
    settings.m_nMaxRoutes = 1234;
    const Started dlg(kWorld, settings);
    std::vector<std::uint64_t> asked;
    // Records the limit of each request in order of arrival, so the comparison at the end covers
    // both the values and the number of searches.
    dlg->SetSearchFunction([&asked](const CCatalogue&, const SearchRequest& request, ISearchHost&,
                                    const std::atomic<bool>&) {
      asked.push_back(request.m_options.m_nMaxRoutes);
      return SearchResult{};
    });
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    auto* spin = Find<QSpinBox>(dlg.get(), "maxRoutesSpin");
    QVERIFY(!spin->toolTip().isEmpty() && !spin->accessibleName().isEmpty());
    QCOMPARE(spin->text(), QString("1234"));
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    // Typed by the player, then taken back to nothing.
    spin->setFocus();
    spin->selectAll();
    // Typed digits must count even though the field is not left before the search is triggered;
    // the command itself has to take them over.
    QTest::keyClicks(spin, "500");
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(dlg->m_settings.m_nMaxRoutes, 500);
    // Zero is the value for no limit. The box shows words in its place, but the search still
    // receives 0, as the last recorded request confirms.
    spin->setValue(0);
    QCOMPARE(spin->text(), QString("No limit"));
    dlg->Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg->IsSearching());
    QCOMPARE(asked, (std::vector<std::uint64_t>{1234, 500, 0}));
    QCOMPARE(log.m_aTexts, QStringList());
  }

  void theMemoryKeptForTheNextSearchWaitsOnlyWhileTheWindowIsIdle() {
    const Started dlg;
    // Atomic because the search function polls it while the test goes on running and sets it.
    std::atomic<bool> release{false};
    // Starts as true, the failing value, so the check at the end passes only if the timer was
    // really read during the search.
    bool idleDuringSearch = true;
    auto* timer = Find<QTimer>(dlg.get(), "spareMemoryTimer");
    // This search cannot finish before the test releases it, which holds the window in its
    // searching state for as long as the test needs to look at it.
    dlg->SetSearchFunction([&](const CCatalogue&, const SearchRequest&, ISearchHost&, const std::atomic<bool>&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return SearchResult{};
    });
    dlg->show();
    dlg->Action(kCmdNearby)->trigger();  // a dropped result starts the wait
    QVERIFY(timer->isActive() && timer->isSingleShot());
    dlg->Action(kCmdFindRoutes)->trigger();
    QVERIFY(dlg->IsSearching());
    // Read now but checked only after the search has ended. A QVERIFY that failed here would leave
    // the test with the search still waiting on local variables that are about to go.
    idleDuringSearch = timer->isActive();
    release = true;
    QTRY_VERIFY(!dlg->IsSearching());
    QVERIFY(!idleDuringSearch);
    // The wait starts again once the search is over, so the timer runs before and after a search
    // but not during it.
    QVERIFY(timer->isActive());
  }

  // The caller passes the count as plain digits with its words, and the window adds the
  // separators: 12345678 is grouped in threes from the right as 12,345,678, and the words stay as
  // they are.
  void theProgressWindowGroupsTheDigitsOfItsCount() {
    const Started dlg;
    dlg->SearchingWindow().SetCountText("12345678 Routes Found");
    QCOMPARE(dlg->SearchingWindow().CountText()->text(), QString("12,345,678 Routes Found"));
  }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
