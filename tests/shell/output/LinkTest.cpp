// Link to Plotmark: the button's pressed look always equals the member, and
// switching the link on with no route to show leaves the clipboard alone.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/window/Commands.h"
#include "shell/window/ResultModel.h"
#include "shell/window/WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

class LinkTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonLookFollowsTheMember() {
    CWayfindDlg dlg;
    QAction* link = dlg.Action(kCmdToggleLink);
    QVERIFY(link->isCheckable());
    for (const int expected : {1, 0, 1}) {
      link->trigger();
      QCOMPARE(dlg.m_settings.m_bMapLinked, expected);
      QCOMPARE(link->isChecked(), expected == 1);
    }
    // A press that arrives with the look already flipped the other way
    // still toggles the member, and the look follows it.
    link->setChecked(false);
    dlg.OnToggleLink();
    QCOMPARE(dlg.m_settings.m_bMapLinked, 0);
    QVERIFY(!link->isChecked());
  }

  // Before any search, and after a listing (which drops the found routes),
  // there is no route to show, so nothing goes to the clipboard.
  void switchingOnWithoutARouteLeavesTheClipboard_data() {
    QTest::addColumn<bool>("afterListing");
    QTest::newRow("before any search") << false;
    QTest::newRow("after a listing") << true;
  }
  void switchingOnWithoutARouteLeavesTheClipboard() {
    QFETCH(bool, afterListing);
    QTemporaryDir dir;
    QFile file(dir.filePath("Locations.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n"
               "Fennick,TownA,10.0N,10.0E,,,,\nRidlow,TownA,20.0N,10.0E,,,,\n");
    file.close();
    CWayfindDlg dlg;
    dlg.SetLocationsFile(file.fileName().toStdString());
    dlg.OnInitDialog();
    if (afterListing) {
      dlg.Action(kCmdListTowns)->trigger();
      QCOMPARE(dlg.ResultModel()->rowCount(), 2);
    }
    QGuiApplication::clipboard()->setText("kept");
    dlg.Action(kCmdToggleLink)->trigger();
    QVERIFY(dlg.m_settings.m_bMapLinked);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
  }

  void printHasItsShortcut() {
    CWayfindDlg dlg;
    QCOMPARE(dlg.Action(kCmdPrint)->shortcut(), QKeySequence(QKeySequence::Print));
  }
};

QTEST_MAIN(LinkTest)
#include "LinkTest.moc"
