// Link to Plotmark: the button's pressed look always equals the member, and
// switching the link on with no route to show leaves the clipboard alone.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include "Commands.h"
#include "ResultModel.h"
#include "WayfindDlg.h"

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
      QCOMPARE(dlg.m_bMapLinked, expected);
      QCOMPARE(link->isChecked(), expected == 1);
    }
    // A press that arrives with the look already flipped the other way
    // still toggles the member, and the look follows it.
    link->setChecked(false);
    dlg.OnToggleLink(true);
    QCOMPARE(dlg.m_bMapLinked, 0);
    QVERIFY(!link->isChecked());
  }

  void switchingOnWithoutARouteLeavesTheClipboard() {
    QGuiApplication::clipboard()->setText("kept");
    CWayfindDlg dlg;
    dlg.OnInitDialog();
    CResultTable listing;
    listing.m_aRows.resize(2);
    listing.m_aRows[0].m_aText[kColLocation] = "Fennick [56.8N, 56.4W]";
    dlg.ResultModel()->SetTable(listing);  // as after a listing: no routes
    dlg.Action(kCmdToggleLink)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
  }

  void printHasItsShortcut() {
    CWayfindDlg dlg;
    QCOMPARE(dlg.Action(kCmdPrint)->shortcut(), QKeySequence(QKeySequence::Print));
  }
};

QTEST_MAIN(LinkTest)
#include "LinkTest.moc"
