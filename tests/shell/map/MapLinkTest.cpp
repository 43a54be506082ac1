/*
 * Drives a CMapLink on a real CWayfindDlg and checks how the map button, the docked or floating
 * map, the stored settings, the result overlay and Ctrl+click work together. One small world file
 * and a private settings folder serve the whole run. Before each test the settings are emptied and
 * a new window and link are built, so the tests don't depend on each other's order. Effects that
 * may arrive through the event loop are awaited with the QTRY macros, the rest compared at once.
 */
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "shell/window/Commands.h"
#include "shell/window/LocationCombo.h"
#include "shell/map/MapLink.h"
#include "shell/map/MapWindow.h"
#include "shell/window/MessageBox.h"
#include "shell/window/ResultModel.h"
#include "shell/window/WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

namespace {

// Two towns, a portal between them whose exit is the second town, a lifestone.
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Ashby,TownA,0.0N,0.0E,,,,
Brill,TownG,10.0N,10.0E,,,,
Gate,Brill,1.0N,1.0W,,,,
Lifestone,,5.0S,5.0W,,,,
)";
// Zero-based row positions in kWorld, used as catalogue indices. A row added or moved there has to
// be matched here and in the total that init() checks.
constexpr LocIdx kAshby = 0, kBrill = 1, kGate = 2, kLifestone = 3;

}  // namespace

class MapLinkTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void mapButtonFollowsLinkToPlotmark();
  void buttonOpensTheMapDockedBesideTheControls();
  void openStateAndPlaceRoundTrip();
  void damagedValuesKeepTheDefaults();
  void overlayFollowsTheResultList();
  void ctrlClickSetsThePanels_data();
  void ctrlClickSetsThePanels();
  void noPickWhileTheMainWindowIsBusy();

 private:
  QComboBox* Picker(bool source) const {
    return m_dlg->findChild<QComboBox*>(source ? "sourcePicker" : "destinationPicker");
  }
  // The cast is unchecked: both pickers must be CLocationCombo objects, and Picker() must have
  // found one.
  LocIdx Picked(bool source) const {
    return static_cast<CLocationCombo*>(Picker(source))->SelectedIndex();
  }
  std::vector<std::string> m_aMessages;
  QTemporaryDir m_config;
  // Declared after m_config, so it is destroyed first, while the folder with its world file still
  // exists.
  std::unique_ptr<CWayfindDlg> m_dlg;
  CMapLink* m_link = nullptr;
};

void MapLinkTest::initTestCase() {
  QVERIFY(m_config.isValid());
  // Must come before the first QSettings object, since existing ones keep their path. Where native
  // settings are plain files, this keeps the clear() in init() away from the user's own settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
  QFile world(m_config.filePath("Locations.csv"));
  QVERIFY(world.open(QIODevice::WriteOnly));
  world.write(kWorld);
  // Set once for the whole run; it captures this, and init() empties the list before each test.
  SetMessageResponder([this](const std::string& text) { m_aMessages.push_back(text); });
}

void MapLinkTest::init() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillfen", "Wayfind").clear();
  m_aMessages.clear();
  m_dlg = std::make_unique<CWayfindDlg>();
  m_dlg->SetLocationsFile(m_config.filePath("Locations.csv").toStdString());
  m_dlg->OnInitDialog();
  QCOMPARE(m_dlg->Catalogue().m_nTotal, std::size_t(4));
  m_dlg->resize(300, 200);
  m_dlg->move(0, 0);
  // Built from default values rather than the store, so each test starts with the map closed. The
  // test doesn't delete it; cleanup() only forgets the pointer after the window has gone.
  m_link = new CMapLink(*m_dlg, MapSettings{});
  m_link->Window()->resize(300, 200);
  m_dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
}

void MapLinkTest::cleanup() {
  m_dlg.reset();
  m_link = nullptr;
}

void MapLinkTest::mapButtonFollowsLinkToPlotmark() {
  QAction* link = m_dlg->Action(kCmdToggleLink);
  QVERIFY(link != nullptr);
  QToolBar* toolbar = m_dlg->findChild<QToolBar*>();
  QVERIFY(toolbar != nullptr);
  const QList<QAction*> actions = toolbar->actions();
  const qsizetype at = actions.indexOf(link);
  // indexOf() gives -1 for a missing action, and the link button could be the last one; both are
  // ruled out before at + 1 is used as an index.
  QVERIFY(at >= 0 && at + 1 < actions.size());
  QAction* map = actions[at + 1];
  QCOMPARE(map, m_link->Action());
  QCOMPARE(map->objectName(), QString("actionMap"));
  QCOMPARE(map->text(), QString("&Map"));
  QCOMPARE(map->toolTip(), QString("Show Map"));
  QVERIFY(map->isCheckable());
  QVERIFY(!map->isChecked());
  QVERIFY(!m_link->Window()->isVisible());
}

void MapLinkTest::buttonOpensTheMapDockedBesideTheControls() {
  CMapWindow* window = m_link->Window();
  const QWidget* body = m_dlg->findChild<QWidget*>("body");
  const int width = m_dlg->width();
  m_link->Action()->trigger();
  QVERIFY(window->isVisible());
  QVERIFY(!(window->windowFlags() & Qt::Window));  // a part of the main window
  QVERIFY(!m_link->Dock()->isFloating());
  // The window grew to make room: the map sits right of the controls and covers none.
  QTRY_VERIFY(m_dlg->width() > width);
  // Both rectangles are mapped into the main window's coordinates, as they could not be compared
  // otherwise.
  const QRect map(window->mapTo(m_dlg.get(), QPoint(0, 0)), window->size());
  const QRect controls(body->mapTo(m_dlg.get(), QPoint(0, 0)), body->size());
  QVERIFY(!map.intersects(controls));
  // QRect::right() is left + width - 1: controls 300 wide from x = 0 end at 299, so a map starting
  // at 300 passes.
  QVERIFY(map.left() > controls.right());
  QVERIFY(map.width() >= window->minimumWidth());
  // Closing the side panel lifts the button and gives the room back; the button closes it too.
  m_link->Dock()->close();
  QVERIFY(!m_link->Action()->isChecked());
  QTRY_COMPARE(m_dlg->width(), width);
  // The button was lifted by closing the dock, so this trigger opens the map and the next one
  // closes it.
  m_link->Action()->trigger();
  QVERIFY(window->isVisible());
  m_link->Action()->trigger();
  QVERIFY(!window->isVisible());
}

void MapLinkTest::openStateAndPlaceRoundTrip() {
  // Docked: the next run docks it again and opens it by itself.
  m_link->Action()->trigger();
  const MapSettings docked = m_link->Values();
  QCOMPARE(docked.m_bMapShown, 1);
  QVERIFY(WriteMapSettings(docked));
  QCOMPARE(ReadMapSettings(), docked);

  // Floating: where it was left. A closed map keeps that place.
  m_link->Dock()->setFloating(true);
  m_link->Dock()->setGeometry(420, 150, 333, 222);
  // The map is open here, so this trigger closes it: the shown value becomes 0 while the geometry
  // stays.
  m_link->Action()->trigger();
  const MapSettings floating = m_link->Values();
  QCOMPARE(floating.m_bMapShown, 0);
  QVERIFY(floating.m_szMapGeometry != docked.m_szMapGeometry);
  // Stands for a run that ended with the floating map open: same place, but shown set to 1.
  MapSettings reopen = floating;
  reopen.m_bMapShown = 1;
  QVERIFY(WriteMapSettings(reopen));

  // The new window is constructed before the assignment destroys the old one. m_link was made for
  // the old window, so the rest of the test goes through next.
  m_dlg = std::make_unique<CWayfindDlg>();
  m_dlg->SetLocationsFile(m_config.filePath("Locations.csv").toStdString());
  m_dlg->OnInitDialog();
  m_dlg->show();
  auto* next = new CMapLink(*m_dlg, ReadMapSettings());
  QTRY_VERIFY(next->Window()->isVisible());
  QVERIFY(next->Action()->isChecked());
  QVERIFY(next->Dock()->isFloating());
  QCOMPARE(next->Dock()->size(), QSize(333, 222));
}

void MapLinkTest::damagedValuesKeepTheDefaults() {
  {
    // The inner block ends the store's life before the values are read back, which also writes
    // them out.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Quillfen", "Wayfind");
    store.setValue(kMapShownName, "yes");
    store.setValue(kMapGeometryName, QStringList{"a", "b"});
    store.setValue("m_bShowTowns", 0);  // a value of the main window's
  }
  QCOMPARE(ReadMapSettings(), MapSettings{});
  // Garbage geometry text opens the map beside the main window all the same.
  MapSettings garbage;
  garbage.m_bMapShown = 1;
  garbage.m_szMapGeometry = "not base64 at all!";
  auto* next = new CMapLink(*m_dlg, garbage);
  QTRY_VERIFY(next->Window()->isVisible());
  // Writing the map's values leaves the main window's values alone.
  QVERIFY(WriteMapSettings(MapSettings{}));
  QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillfen", "Wayfind")
               .value("m_bShowTowns")
               .toInt(),
           0);
}

void MapLinkTest::overlayFollowsTheResultList() {
  CMapWindow* map = m_link->Window();
  // kWorld has two towns, hence two marks; a list of places gives marks and no route.
  m_dlg->OnListTowns();
  QTRY_COMPARE(map->Marks().size(), std::size_t(2));
  QVERIFY(map->Overlay().m_aStops.empty());

  // A search's route shows as the route, stop by stop.
  SearchResult result;
  const std::vector<LocIdx> stops = {kLifestone, kAshby, kGate, kBrill};
  CRouteList routes;
  routes.Add(30.0, stops);
  result.m_aRoutes = CRouteOrder(std::move(routes));
  // Hands the result over directly, so no worker thread takes part.
  m_dlg->OnSearchEnded(std::move(result));
  QTRY_COMPARE(map->Overlay().m_aStops.size(), stops.size());
  QVERIFY(map->Marks().empty());
  for (std::size_t i = 0; i < stops.size(); ++i) QCOMPARE(map->Overlay().m_aStops[i].m_nEntry, stops[i]);
  // Four stops make three walks; the step from Gate to Brill counts as one, although the portal
  // leads there.
  QCOMPARE(map->Overlay().WalkCount(), stops.size() - 1);

  // Emptying the list empties the map.
  m_dlg->ResetResults();
  QTRY_VERIFY(map->Overlay().m_aStops.empty());
  QVERIFY(map->Marks().empty());
}

void MapLinkTest::ctrlClickSetsThePanels_data() {
  QTest::addColumn<bool>("source");
  QTest::addColumn<int>("location");
  // The cast is needed because the type streamed in must match the column's type, int.
  QTest::newRow("source") << true << int(kBrill);
  QTest::newRow("destination") << false << int(kLifestone);
}

void MapLinkTest::ctrlClickSetsThePanels() {
  QFETCH(bool, source);
  QFETCH(int, location);
  auto* coordinates = m_dlg->findChild<QRadioButton*>(source ? "sourceCoordinatesMode" : "destinationCoordinatesMode");
  QVERIFY(coordinates != nullptr);
  // Starting in the other mode makes the later check on the location mode show that the click
  // switched it.
  coordinates->click();  // the panel starts in coordinates mode
  m_link->Action()->trigger();
  CMapWindow* map = m_link->Window();
  QVERIFY(QTest::qWaitForWindowExposed(map));
  // Taken only after the map is exposed, because the position depends on the map's view at that
  // moment.
  const QPoint at = map->ScreenPos(OwnPoint(m_dlg->Catalogue().m_aLocations[location])).toPoint();
  QTest::mouseClick(map, source ? Qt::LeftButton : Qt::RightButton, Qt::ControlModifier, at);
  QCOMPARE(Picked(source), LocIdx(location));
  QVERIFY(m_dlg->findChild<QRadioButton*>(source ? "sourceLocationMode" : "destinationLocationMode")->isChecked());
  QVERIFY(Picker(source)->isEnabled());
  QCOMPARE(Picked(!source), source ? Picked(false) : Picked(true));  // the other panel untouched
}

void MapLinkTest::noPickWhileTheMainWindowIsBusy() {
  const LocIdx before = Picked(true);
  // Always differs from the current pick, 0 if that is 2 and otherwise 2, so a pick that got
  // through would show.
  const LocIdx other = before == kGate ? kAshby : kGate;
  m_dlg->setEnabled(false);
  m_link->Pick(true, other);
  QCOMPARE(Picked(true), before);
  m_dlg->setEnabled(true);
  // The catalogue holds four entries, so valid indices run from 0 to 3.
  m_link->Pick(true, 99);  // no such location
  QCOMPARE(Picked(true), before);
  // The same pick that was ignored before now succeeds, which ties the refusal to the disabled
  // window.
  m_link->Pick(true, other);
  QCOMPARE(Picked(true), other);
}

QTEST_MAIN(MapLinkTest)
#include "MapLinkTest.moc"
