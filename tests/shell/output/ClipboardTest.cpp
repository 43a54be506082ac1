// The clipboard as another program sees it: read back with xclip from a
// real X server (the test runs under xvfb-run), byte for byte.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/output/Clipboard.h"
#include "shell/window/Commands.h"
#include "shell/window/ResultModel.h"
#include "TestRows.h"
#include "shell/window/WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

namespace {

// A three-stop route; the second name is in Windows-1252 ("Caf\xE9").
CResultTable Route() {
  CResultTable table;
  // The second name holds the lone byte E9, the third is already UTF-8 (C3 B6); the expected texts
  // below have both as UTF-8. The distance 123.45 is there to be rounded to 123.5.
  table.m_aRows = {Row("0.0", "", "Fennick [56.8N, 56.4W]"), Row("12.3", "NE", "Caf\xE9 [60.0N, 47.7W]"),
                   Row("123.45", "SSW", "K\xC3\xB6rn Gate [1.0S, 2.0E]")};
  return table;
}

// The clipboard's text as xclip reads it, while this program serves it.
QByteArray ReadClipboard() {
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
  // The wait runs an event loop, which is needed here: this program owns the clipboard and must
  // answer xclip's request while xclip runs. Blocking until the process ends would leave both
  // waiting for each other.
  QSignalSpy finished(&xclip, &QProcess::finished);
  // A function that returns a value cannot use QVERIFY, so a timeout after ten seconds comes back
  // as a text that no expected value equals.
  if (!finished.wait(10000)) return "<xclip did not finish>";
  return xclip.readAllStandardOutput();
}

}  // namespace

class ClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  // A skip in initTestCase skips all tests of the class.
  void initTestCase() {
    // "xcb" is Qt's X11 platform; on another one, xclip would not see this program's clipboard.
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (run under xvfb-run)");
    if (QStandardPaths::findExecutable("xclip").isEmpty()) QSKIP("xclip is missing");
  }

  void copyPutsThePlainForm_data() {
    QTest::addColumn<bool>("listing");
    QTest::addColumn<QByteArray>("expected");
    // Distances are padded to five characters and headings to three, so the colons line up even
    // where the heading is empty; lines end in CR LF.
    QTest::newRow("route") << false
                           << QByteArray("  0.0 :     : Fennick [56.8N, 56.4W]\r\n"
                                         " 12.3 :  NE : Caf\xC3\xA9 [60.0N, 47.7W]\r\n"
                                         "123.5 : SSW : K\xC3\xB6rn Gate [1.0S, 2.0E]\r\n");
    QTest::newRow("listing") << true
                             << QByteArray("Fennick [56.8N, 56.4W]\r\nCaf\xC3\xA9 [60.0N, 47.7W]\r\n"
                                           "K\xC3\xB6rn Gate [1.0S, 2.0E]\r\n");
  }
  void copyPutsThePlainForm() {
    QFETCH(bool, listing);
    QFETCH(QByteArray, expected);
    CWayfindDlg dlg;
    CResultTable table = Route();
    // Hiding both columns turns the route into a listing, which is copied as bare locations
    // without padding or colons.
    if (listing) table.m_abShown[kColDist] = table.m_abShown[kColHeading] = false;
    dlg.ResultModel()->SetTable(table);
    dlg.Action(kCmdCopy)->trigger();
    QCOMPARE(ReadClipboard(), expected);
  }

  void copyOfAnEmptyListIsAnEmptyText() {
    // Fills the clipboard first, so a copy that did nothing would show up as the old text.
    QGuiApplication::clipboard()->setText("something else");
    CWayfindDlg dlg;
    dlg.Action(kCmdCopy)->trigger();
    QCOMPARE(ReadClipboard(), QByteArray());
  }

  void mapViewerFormWithItsHeader() {
    // No window is involved. This form pads distances with zeros (0.0 becomes 000.0) and leaves
    // the headings out.
    QVERIFY(ExportRows(Route(), ExportForm::Plotmark));
    QCOMPARE(ReadClipboard(), QByteArray("WAYFINDINFOFORPLOTMARK\r\n"
                                         "000.0 : Fennick [56.8N, 56.4W]\r\n"
                                         "012.3 : Caf\xC3\xA9 [60.0N, 47.7W]\r\n"
                                         "123.5 : K\xC3\xB6rn Gate [1.0S, 2.0E]\r\n"));
  }

  // With the link on, the end of a search and each change of the route
  // number put the route shown on the clipboard.
  void linkedRouteChangesReachTheClipboard() {
    QTemporaryDir dir;
    const QString csv = dir.filePath("Locations.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n"
               "Fennick,TownA,10.0N,10.0E,,,,\n"
               "Ridlow,TownA,20.0N,10.0E,,,,\n"
               "Staithwick,TownA,20.0N,20.0E,,,,\n");
    // Closing writes out the buffered rows before the window reads the file.
    file.close();

    CWayfindDlg dlg;
    dlg.SetLocationsFile(csv.toStdString());
    dlg.OnInitDialog();
    // Also makes sure that the indexes 0 to 2 in the made-up routes below exist.
    QCOMPARE(dlg.Catalogue().m_nTotal, std::size_t{3});
    // Two routes from Fennick to Staithwick: direct, and by way of Ridlow.
    dlg.SetSearchFunction([](const CCatalogue&, const SearchRequest&, ISearchHost&,
                             const std::atomic<bool>&) {
      SearchResult result;
      result.m_dfOrigDistance = std::sqrt(200.0);
      CRouteList routes;
      const LocIdx byRidlow[] = {0, 1, 2}, direct[] = {0, 2};
      // The longer route goes in first (10 + 10 = 20 against about 14.1), yet the direct one is
      // expected as route 1, so the order has to come from CRouteOrder and not from the adding.
      routes.Add(20.0, byRidlow);
      routes.Add(std::sqrt(200.0), direct);
      result.m_aRoutes = CRouteOrder(std::move(routes));
      return result;
    });
    dlg.show();
    dlg.Action(kCmdToggleLink)->trigger();
    QVERIFY(dlg.m_settings.m_bMapLinked);
    dlg.Action(kCmdFindRoutes)->trigger();
    // The search may still run when trigger returns; this handles events until it has ended.
    QTRY_VERIFY(!dlg.IsSearching());
    QCOMPARE(ReadClipboard(), QByteArray("WAYFINDINFOFORPLOTMARK\r\n"
                                         "000.0 : Fennick Aluvian Town (10.0N, 10.0E)\r\n"
                                         "014.1 : Staithwick Aluvian Town (20.0N, 20.0E)\r\n"));

    auto* number = dlg.findChild<QLineEdit*>("routeNumberEdit");
    QVERIFY(number != nullptr);
    // With the old number selected, the typed 2 replaces it instead of joining it.
    number->selectAll();
    QTest::keyClicks(number, "2");
    // No Enter is pressed: typing alone switches the route. The distances are per leg, 10.0 twice,
    // not the running total of 20.
    QCOMPARE(ReadClipboard(), QByteArray("WAYFINDINFOFORPLOTMARK\r\n"
                                         "000.0 : Fennick Aluvian Town (10.0N, 10.0E)\r\n"
                                         "010.0 : Ridlow Aluvian Town (20.0N, 10.0E)\r\n"
                                         "010.0 : Staithwick Aluvian Town (20.0N, 20.0E)\r\n"));
  }
};

QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
