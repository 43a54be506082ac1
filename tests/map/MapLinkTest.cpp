/*
 * Tests the map's toolbar button and window against a real main window, and the saving and
 * restoring of the map's open state and geometry. The settings are first pointed at a temporary
 * directory, then cleared before each test, which gets its own main window and link. Tests that
 * play a later run build another link from stored or damaged settings.
 */
#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "Commands.h"
#include "MapLink.h"
#include "MapWindow.h"
#include "WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

class MapLinkTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test treats these three names specially: initTestCase runs once at the start, init before
  // each test and cleanup after it.
  void initTestCase();
  void init();
  void cleanup();
  void mapButtonFollowsLinkToPlotmark();
  void buttonOpensTheMapBesideTheMainWindow();
  void openStateAndGeometryRoundTrip();
  void damagedValuesKeepTheDefaults();

 private:
  QTemporaryDir m_config;
  std::unique_ptr<CWayfindDlg> m_dlg;
  // Nothing here deletes the link; cleanup only clears the pointer once the dialog is gone.
  CMapLink* m_link = nullptr;
};

void MapLinkTest::initTestCase() {
  QVERIFY(m_config.isValid());
  // Must run before the first QSettings object is made, since setPath does not affect existing
  // ones.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
}

void MapLinkTest::init() {
  // The tests share one store, so values saved by one would otherwise reach the next.
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillfen", "Wayfind").clear();
  m_dlg = std::make_unique<CWayfindDlg>();
  m_dlg->OnInitDialog();
  m_dlg->resize(300, 200);
  m_dlg->move(0, 0);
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
  // The map button is found by its place, directly after the link button. The second condition
  // keeps at + 1 within the list.
  QVERIFY(at >= 0 && at + 1 < actions.size());
  QAction* map = actions[at + 1];
  QCOMPARE(map, m_link->Action());
  QCOMPARE(map->objectName(), QString("actionMap"));
  QCOMPARE(map->text(), QString("Map"));
  QCOMPARE(map->toolTip(), QString("Show Map"));
  QVERIFY(map->isCheckable());
  QVERIFY(!map->isChecked());
  QVERIFY(!m_link->Window()->isVisible());
}

void MapLinkTest::buttonOpensTheMapBesideTheMainWindow() {
  CMapWindow* window = m_link->Window();
  m_link->Action()->trigger();
  QVERIFY(window->isVisible());
  QVERIFY(window->windowFlags() & Qt::Window);  // its own window, not modal
  QVERIFY(!window->isModal());
  // right() is the last pixel inside the frame, so a frame 300 wide at 0 gives 299 and a map
  // starting at 300 passes.
  QVERIFY2(window->frameGeometry().left() > m_dlg->frameGeometry().right(), "right of the main window");
  // Closing the map's own window lifts the button; the button closes it too.
  window->close();
  QVERIFY(!m_link->Action()->isChecked());
  m_link->Action()->trigger();
  QVERIFY(window->isVisible());
  m_link->Action()->trigger();
  QVERIFY(!window->isVisible());
}

void MapLinkTest::openStateAndGeometryRoundTrip() {
  m_link->Action()->trigger();
  // This size differs from the 300 by 200 set in init, so a match later shows that it was
  // restored.
  m_link->Window()->setGeometry(420, 150, 333, 222);
  const MapSettings saved = m_link->Values();
  QCOMPARE(saved.m_bMapShown, 1);
  QVERIFY(!saved.m_szMapGeometry.empty());
  QVERIFY(WriteMapSettings(saved));
  QCOMPARE(ReadMapSettings(), saved);

  // A closed map keeps the geometry it had when it was closed.
  m_link->Action()->trigger();
  const MapSettings closed = m_link->Values();
  QCOMPARE(closed.m_bMapShown, 0);
  QCOMPARE(closed.m_szMapGeometry, saved.m_szMapGeometry);

  // The next run opens the map by itself, where it was.
  m_dlg = std::make_unique<CWayfindDlg>();
  m_dlg->OnInitDialog();
  m_dlg->show();
  // m_link was made for the dialog just replaced, so the rest of the test uses only next.
  auto* next = new CMapLink(*m_dlg, ReadMapSettings());
  QTRY_VERIFY(next->Window()->isVisible());
  QVERIFY(next->Action()->isChecked());
  QCOMPARE(next->Window()->size(), QSize(333, 222));
}

void MapLinkTest::damagedValuesKeepTheDefaults() {
  {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Quillfen", "Wayfind");
    store.setValue(kMapShownName, "yes");
    store.setValue(kMapGeometryName, QStringList{"a", "b"});
    store.setValue("m_bShowTowns", 0);  // a value of the main window's
  }
  QCOMPARE(ReadMapSettings(), MapSettings{});
  // Garbage geometry text opens the map beside the main window all the same.
  MapSettings garbage;
  // Set to shown so that the link opens the window itself and has to deal with the bad geometry.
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

QTEST_MAIN(MapLinkTest)
#include "MapLinkTest.moc"
