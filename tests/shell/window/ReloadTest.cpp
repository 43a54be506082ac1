// The locations file under watch: edits, an editor's replace and a file
// deleted and restored are read again once they settle; a search holds the
// reload back until it ends; Check File lists the findings to copy.

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "shell/window/CheckFileDlg.h"
#include "shell/window/Commands.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/LocationsWatch.h"
#include "shell/window/WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

namespace {

// Source picker order: Alder, Birch, Cedar (towns), Gate (portal to Birch).
constexpr const char* kWorld =
    "Name,Type,Lat,Lon\n"
    "Birch,TownG,10.0N,20.0E\n"
    "Alder,TownA,10.0N,10.0E\n"
    "Cedar,TownS,20.0N,10.0E\n"
    "Gate,Birch,12.0N,12.0E\n";

constexpr int kSettled = 5000;  // generous: the watch itself waits half a second

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

QString Total(const CWayfindDlg& dlg) { return dlg.findChild<QLineEdit*>("totalCount")->text(); }
QString SourceText(const CWayfindDlg& dlg) { return dlg.findChild<CLocationCombo*>("sourcePicker")->currentText(); }

//! A window on a file of its own, watched as the program watches it.
class Watched {
 public:
  explicit Watched(const char* csv = kWorld) : m_szPath(m_dir.filePath("Locations.csv")) {
    Write(m_szPath, csv);
    m_dlg.SetLocationsFile(m_szPath.toStdString());
    m_dlg.OnInitDialog();
    m_pWatch = new CLocationsWatch(m_dlg);
  }
  CWayfindDlg& Dlg() { return m_dlg; }
  const QString& Path() const { return m_szPath; }
  QString Sibling(const char* name) const { return m_dir.filePath(name); }
  CLocationsWatch& Watch() { return *m_pWatch; }

 private:
  QTemporaryDir m_dir;
  QString m_szPath;
  CWayfindDlg m_dlg;
  CLocationsWatch* m_pWatch = nullptr;
};

}  // namespace

class ReloadTest : public QObject {
  Q_OBJECT

 private slots:
  void anEditIsReadAgainKeepingThePicksByLabel() {
    Watched w;
    CWayfindDlg& dlg = w.Dlg();
    QCOMPARE(Total(dlg), QString("4"));
    QVERIFY(dlg.PickSource(2));  // Cedar
    QCOMPARE(SourceText(dlg), QString("Cedar Sho Town"));
    // A row before Cedar moves every index; Cedar is kept by its label.
    Write(w.Path(), QByteArray(kWorld) + "Aaron,TownA,0.0N,0.0E\nOdd,TownA,1.0Q,1.0E\n");
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("6"), kSettled);
    QCOMPARE(SourceText(dlg), QString("Cedar Sho Town"));
    QCOMPARE(dlg.Catalogue().m_aLocations[dlg.SourceChoice().m_nPicked].m_szName, std::string("Cedar"));
    QCOMPARE(dlg.StatusText(), QString("Locations.csv reloaded: 6 locations, 1 finding"));
    // Cedar is gone: the first entry, as at start-up.
    Write(w.Path(), "Name\nBirch,TownG,10.0N,20.0E\nAlder,TownA,10.0N,10.0E\n");
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("2"), kSettled);
    QCOMPARE(SourceText(dlg), QString("Alder Aluvian Town"));
  }

  void anEditorsReplaceIsSeenAndTheWatchGoesOn() {
    Watched w;
    CWayfindDlg& dlg = w.Dlg();
    // As editors save: a new file renamed over the old one.
    const QString temp = w.Sibling(".Locations.csv.swp");
    Write(temp, QByteArray(kWorld) + "Dell,TownA,5.0N,5.0E\n");
    QVERIFY(std::rename(temp.toLocal8Bit().constData(), w.Path().toLocal8Bit().constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("5"), kSettled);
    // The new file is watched in its turn.
    Write(w.Path(), kWorld);
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("4"), kSettled);
  }

  void aDeletedFileKeepsItsLocationsUntilItIsBack() {
    Watched w;
    CWayfindDlg& dlg = w.Dlg();
    QVERIFY(QFile::remove(w.Path()));
    QTRY_VERIFY_WITH_TIMEOUT(dlg.StatusText().startsWith("Locations.csv could not be read"), kSettled);
    QCOMPARE(Total(dlg), QString("4"));
    QCOMPARE(dlg.Catalogue().m_nTotal, 4u);
    Write(w.Path(), "Name\nAlder,TownA,10.0N,10.0E\n");
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("1"), kSettled);
    QCOMPARE(dlg.StatusText(), QString("Locations.csv reloaded: 1 location, 0 findings"));
  }

  void aSearchHoldsTheReloadBackUntilItEnds() {
    Watched w;
    CWayfindDlg& dlg = w.Dlg();
    std::atomic<bool> release{false};
    dlg.SetSearchFunction([&](const CCatalogue&, const SearchRequest&, ISearchHost&, const std::atomic<bool>&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return SearchResult{};
    });
    const auto releaseOnExit = qScopeGuard([&] { release = true; });
    dlg.Action(kCmdFindRoutes)->trigger();
    QVERIFY(dlg.IsSearching());
    Write(w.Path(), QByteArray(kWorld) + "Dell,TownA,5.0N,5.0E\n");
    // Well past the settling time, the search still reads the old catalogue.
    QTest::qWait(3 * CLocationsWatch::kSettleMs);
    QCOMPARE(Total(dlg), QString("4"));
    QCOMPARE(dlg.Catalogue().m_nTotal, 4u);
    release = true;
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("5"), kSettled);
    QVERIFY(!dlg.IsSearching());
  }

  void anOpenDialogHoldsTheReloadBackUntilItCloses() {
    Watched w;
    CWayfindDlg& dlg = w.Dlg();
    dlg.show();
    QDialog other(&dlg);
    other.setWindowModality(Qt::ApplicationModal);
    other.show();
    Write(w.Path(), QByteArray(kWorld) + "Dell,TownA,5.0N,5.0E\n");
    QTest::qWait(3 * CLocationsWatch::kSettleMs);
    QCOMPARE(Total(dlg), QString("4"));
    other.close();
    QTRY_COMPARE_WITH_TIMEOUT(Total(dlg), QString("5"), kSettled);
  }

  void checkFileListsTheFindingsToCopy() {
    Watched w("Name\nAlder,TownA,1.0N,2.0Q\n\nGate,Nowhere,1.0N,1.0E,2.0N,2.0E,Guild members\n");
    w.Watch().CheckFileAction()->trigger();
    auto* window = w.Dlg().findChild<CCheckFileDlg*>("checkFileWindow");
    QVERIFY(window != nullptr);
    const QString all =
        "2: longitude '2.0Q' read as 2.0W\n"
        "4: the destination 'Nowhere' names no location\n"
        "4: note: the restrictions 'Guild members' state no level range: other restrictions\n"
        "2 locations, 2 findings, 1 note\n";
    QCOMPARE(window->CopyText(), all);
    auto* list = window->findChild<QListWidget*>("findingsList");
    list->item(1)->setSelected(true);
    QCOMPARE(window->CopyText(), QString("4: the destination 'Nowhere' names no location\n"));
  }
};

QTEST_MAIN(ReloadTest)
#include "ReloadTest.moc"
