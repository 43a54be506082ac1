// The Find Routes job in the main window: the progress window, Stop Search
// in its forms while the main window is blocked, messages of the job and
// close requests during a search. A stand-in search that runs until it is
// cancelled plays the part of a search that would run for minutes.
#include <QAction>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <csignal>
#include <random>
#include <thread>

#include "catalogue/CText.h"

#include "shell/window/Commands.h"
#include "shell/about/HyperlinkStatic.h"
#include "shell/window/MessageBox.h"
#include "shell/window/ResultModel.h"
#include "shell/window/Termination.h"
#include "shell/window/WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

namespace {

// Two towns, so that stand-in routes have real stops to show.
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Alder,TownA,10.0N,10.0E,,,,
Birch,TownG,10.0N,20.0E,,,,
)";

// The main window started on a world of its own.
class Started {
 public:
  explicit Started(const std::string& csv = kWorld) {
    const QString path = m_dir.filePath("Locations.csv");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(csv.data(), qint64(csv.size()));
    file.close();
    m_dlg.SetLocationsFile(path.toStdString());
    m_dlg.OnInitDialog();
  }
  CWayfindDlg& operator*() { return m_dlg; }
  CWayfindDlg* operator->() { return &m_dlg; }

 private:
  QTemporaryDir m_dir;
  CWayfindDlg m_dlg;
};

// Stores a route now and then and reports progress until it is cancelled.
SearchResult EndlessSearch(const CCatalogue&, const SearchRequest&, ISearchHost& host,
                           const std::atomic<bool>& cancel) {
  SearchResult result;
  CRouteList found;  // already in result order: the longest first
  host.SetCountText("1 Route Found");
  for (int n = 0; !cancel.load(); ++n) {
    const LocIdx stops[] = {0, 1};
    found.Add(1000.0 - n, stops);
    host.SetProgress(n % 101);
    host.SetCountText(std::to_string(n + 1) + " Routes Found");
    if (n == 10) host.SetTimeLeftText("about 2 min left");
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  result.m_aRoutes = CRouteOrder(std::move(found));
  result.m_bCancelled = true;
  return result;
}

// A world where every route through any of its portals is under the
// cutoff: the full search would run for far longer than any test.
std::string DenseWorld(int portals) {
  std::mt19937 random(1968);
  std::uniform_int_distribution<int> tenths(-300, 300);
  const auto coord = [&](char plus, char minus) {
    const int v = tenths(random);
    return CFormat("%d.%d%c", std::abs(v) / 10, std::abs(v) % 10, v < 0 ? minus : plus);
  };
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n"
                    "Alder,TownA,0.0N,0.0E,,,,\nBirch,TownG,0.0N,40.0E,,,,\n";
  for (int i = 0; i < portals; ++i) {
    const std::string lat = coord('N', 'S'), lon = coord('E', 'W');
    csv += "Gate " + std::to_string(i) + ",Far Side " + std::to_string(i) + "," + lat + "," + lon + "," + coord('N', 'S') + "," +
           coord('E', 'W') + ",,\n";
  }
  return csv;
}

// Notes when a window is hidden, on the clock of the test.
class HideWatch : public QObject {
 public:
  HideWatch(QWidget& window, const QElapsedTimer& clock) : m_clock(clock) { window.installEventFilter(this); }
  qint64 m_nHiddenAt = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && m_nHiddenAt < 0) m_nHiddenAt = m_clock.elapsed();
    return false;
  }

 private:
  const QElapsedTimer& m_clock;
};

// Looks for open message boxes every 10 ms. The first box seen runs
// `onFirstBox` (a close request, say). A box still open a second after it
// was first seen is one that nobody would close: it is noted and closed, so
// that the test fails instead of hanging.
class MessageWatch : public QObject {
 public:
  explicit MessageWatch(std::function<void()> onFirstBox = {}) : m_onFirstBox(std::move(onFirstBox)) {
    startTimer(10);
  }
  QStringList m_seen;      // texts of the boxes seen, once each
  QStringList m_leftOpen;  // texts of the boxes that had to be closed here

 protected:
  void timerEvent(QTimerEvent*) override {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      if (box != m_box) {
        m_box = box;
        m_nTicks = 0;
        m_seen << box->text();
        if (auto first = std::exchange(m_onFirstBox, {})) first();
      } else if (++m_nTicks == 100) {
        m_leftOpen << box->text();
        box->done(QMessageBox::Ok);
      }
    }
  }

 private:
  std::function<void()> m_onFirstBox;
  QPointer<QMessageBox> m_box;
  int m_nTicks = 0;
};

// The four ways a close reaches the window.
void RequestClose(CWayfindDlg& dlg, const QString& how) {
  if (how == "close") {
    dlg.close();
  } else if (how == "exit") {
    dlg.OnExit();
  } else if (how == "terminate") {
    dlg.OnTerminate();
  } else {
    RouteTerminationTo(&dlg, [&dlg] { dlg.OnTerminate(); });
    std::raise(SIGTERM);  // noticed once the event loop runs
  }
}

constexpr const char* kBudgetMessage = "Only the shortest routes were kept: the memory budget was reached.";

QPoint CentreIn(QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

}  // namespace

class SearchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { SetMessageResponder({}); }

  void progressWindowLooks() {
    CSearchingDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Searching..."));
    QCOMPARE(dlg.ProgressBar()->minimum(), 0);
    QCOMPARE(dlg.ProgressBar()->maximum(), 100);
    QCOMPARE(dlg.CountText()->text(), QString("0"));
    QCOMPARE(dlg.CountText()->font().weight(), QFont::Bold);
    QCOMPARE(dlg.CountText()->LabelColour(), QColor(0, 255, 0));
    QCOMPARE(dlg.CountText()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QVERIFY(dlg.TimeLeft()->text().isEmpty());
    QCOMPARE(dlg.StopButton()->text(), QString("Stop Search"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowSystemMenuHint));
  }

  void stopIsReachableWhileTheMainWindowIsBlocked_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("mainModal");
    for (const bool modal : {false, true}) {
      const char* suffix = modal ? " (main window run modally)" : "";
      QTest::newRow(qPrintable(QString("button") + suffix)) << "button" << modal;
      QTest::newRow(qPrintable(QString("escape") + suffix)) << "escape" << modal;
      QTest::newRow(qPrintable(QString("close") + suffix)) << "close" << modal;
    }
  }
  void stopIsReachableWhileTheMainWindowIsBlocked() {
    QFETCH(QString, how);
    QFETCH(bool, mainModal);
    // The search holds on after seeing Stop until the test lets it end, so
    // that the progress window can be watched in between.
    std::atomic<bool> sawStop{false};
    std::atomic<bool> release{false};
    Started world;
    CWayfindDlg& dlg = *world;
    dlg.SetSearchFunction([&](const CCatalogue& catalogue, const SearchRequest& request,
                              ISearchHost& host, const std::atomic<bool>& cancel) {
      SearchResult result = EndlessSearch(catalogue, request, host, cancel);
      sawStop = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return result;
    });
    const auto releaseOnExit = qScopeGuard([&] { release = true; });  // before dlg goes
    if (mainModal) dlg.setWindowModality(Qt::ApplicationModal);  // as when run by exec()
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    dlg.Action(kCmdFindRoutes)->trigger();
    CSearchingDlg& progress = dlg.SearchingWindow();
    QVERIFY(dlg.IsSearching());
    QVERIFY(!dlg.isEnabled());
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QVERIFY(progress.isEnabled());
    QVERIFY(progress.StopButton()->isEnabled());
    QCOMPARE(progress.windowHandle()->transientParent(), dlg.windowHandle());
    QTRY_VERIFY(progress.CountText()->text().endsWith("Routes Found"));

    // Input goes through the window system, so a blocked window would drop it.
    if (how == "button") {
      QTest::mouseClick(progress.windowHandle(), Qt::LeftButton, {}, CentreIn(progress.StopButton()));
    } else if (how == "escape") {
      QTest::keyClick(progress.windowHandle(), Qt::Key_Escape);
    } else {
      progress.close();
    }
    QTRY_VERIFY(sawStop);
    QTest::qWait(20);
    QVERIFY(progress.isVisible());  // only the end of the job takes it down
    QVERIFY(dlg.IsSearching());
    release = true;
    QTRY_VERIFY(!dlg.IsSearching());
    QVERIFY(!progress.isVisible());
    QVERIFY(dlg.isEnabled());
  }

  // The window's thread is never held by the search: the windows repaint
  // and move while it runs.
  void windowsStayResponsiveDuringASearch() {
    Started world;
    CWayfindDlg& dlg = *world;
    dlg.SetSearchFunction(EndlessSearch);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Action(kCmdFindRoutes)->trigger();
    CSearchingDlg& progress = dlg.SearchingWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));

    int paints = 0;
    struct PaintCount : QObject {
      int& count;
      explicit PaintCount(int& c) : count(c) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
      }
    } counter(paints);
    dlg.installEventFilter(&counter);
    dlg.update();
    QTRY_VERIFY(paints > 0);
    const QPoint to = progress.pos() + QPoint(40, 30);
    progress.move(to);
    QTRY_COMPARE(progress.pos(), to);
    QVERIFY(dlg.IsSearching());

    const QString before = progress.CountText()->text();
    QTRY_VERIFY(progress.CountText()->text() != before);  // the count keeps moving
    QTRY_COMPARE(progress.TimeLeft()->text(), QString("about 2 min left"));
    QTest::mouseClick(progress.StopButton(), Qt::LeftButton);
    QTRY_VERIFY(!dlg.IsSearching());
  }

  // Stop ends the job: the progress window is gone and the main window
  // usable again.
  void stopEndsTheJobPromptly() {
    Started world;
    CWayfindDlg& dlg = *world;
    dlg.SetSearchFunction(EndlessSearch);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Action(kCmdFindRoutes)->trigger();
    CSearchingDlg& progress = dlg.SearchingWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QTest::qWait(200);  // let it run for a while

    QElapsedTimer clock;
    clock.start();
    const HideWatch watch(progress, clock);
    QTest::mouseClick(progress.StopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 5000);
    qInfo("progress window gone %lld ms after Stop", static_cast<long long>(watch.m_nHiddenAt));
    QVERIFY(dlg.isEnabled());
  }

  // The real search on a dense world: after Stop the routes found so far
  // show, shortest first, in result order.
  void stopOnADenseWorldShowsTheRoutesFoundSoFar() {
    Started world(DenseWorld(40));
    CWayfindDlg& dlg = *world;
    QCOMPARE(dlg.Catalogue().m_nTotal, std::size_t{42});
    SearchRequest request;
    request.m_source = PlaceChoice::Picked(0);       // Alder
    request.m_destination = PlaceChoice::Picked(1);  // Birch
    request.m_options.m_bQuickSearch = false;
    request.m_options.m_dfCutOff = 100000.0;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> returnedAt{-1};
    dlg.SetSearchFunction([&, request](const CCatalogue& catalogue, const SearchRequest&, ISearchHost& host,
                                       const std::atomic<bool>& cancel) {
      SearchResult result = FindRoutes(catalogue, request, host, cancel);
      returnedAt = clock.elapsed();
      return result;
    });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Action(kCmdFindRoutes)->trigger();
    CSearchingDlg& progress = dlg.SearchingWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QTRY_VERIFY(progress.CountText()->text().endsWith("Routes Found"));
    QTest::qWait(300);
    QVERIFY(dlg.IsSearching());  // far from done

    const HideWatch watch(progress, clock);
    const qint64 pressedAt = clock.elapsed();
    QTest::mouseClick(progress.windowHandle(), Qt::LeftButton, {}, CentreIn(progress.StopButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 30000);
    const qint64 shownAt = watch.m_nHiddenAt;

    const SearchResult& found = dlg.Search();
    QVERIFY(found.m_bCancelled);
    QVERIFY(found.m_aRoutes.size() >= 2);
    const std::size_t last = found.m_aRoutes.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
      QVERIFY(found.m_aRoutes.Distance(i) >= found.m_aRoutes.Distance(i + 1));
    }
    QCOMPARE(dlg.findChild<QLineEdit*>("routeNumberEdit")->text(), QString("1"));
    QCOMPARE(dlg.findChild<QLineEdit*>("routeCount")->text().toULongLong(), found.m_aRoutes.size());
    QCOMPARE(dlg.ResultModel()->rowCount(), int(found.m_aRoutes.Stops(last).size()));
    QCOMPARE(dlg.findChild<QLineEdit*>("routeDistance")->text(),
             QString::fromStdString(FormatDist(found.m_aRoutes.Distance(last))));
    QVERIFY(dlg.isEnabled());

    const QString times = QString("%1 routes; search returned %2 ms after Stop, shown %3 ms after that")
                              .arg(found.m_aRoutes.size())
                              .arg(returnedAt - pressedAt)
                              .arg(shownAt - returnedAt);
    // How long it took is reported, not asserted: tests stay independent of
    // the machine's speed (the search benchmark measures the stop).
    qInfo("%s", qPrintable(times));
  }

  // Stop pressed while a message of the job is open: the message is
  // answered, the job goes on to its end as it would have.
  void stopWhileAMessageOfTheJobIsOpen() {
    Started world;
    CWayfindDlg& dlg = *world;
    std::vector<std::string> shown;
    bool searchSawStop = false;
    dlg.SetSearchFunction([&](const CCatalogue&, const SearchRequest&, ISearchHost& host,
                              const std::atomic<bool>& cancel) {
      host.ShowMessage("You must set the source coordinate directions to continue.");
      searchSawStop = cancel.load();
      return SearchResult{};
    });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    SetMessageResponder([&](const std::string& text) {
      shown.push_back(text);
      QTest::mouseClick(dlg.SearchingWindow().StopButton(), Qt::LeftButton);
    });
    dlg.Action(kCmdFindRoutes)->trigger();
    QTRY_VERIFY(!dlg.IsSearching());
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0], std::string("You must set the source coordinate directions to continue."));
    QVERIFY(searchSawStop);
    QVERIFY(!dlg.SearchingWindow().isVisible());
    QVERIFY(dlg.isEnabled());
  }

  // A close request during a search stops it, waits for its end, then
  // closes; SIGTERM and the session's request end the run at once (the
  // settings are saved while the search stops), the search cancelled.
  void closeDuringASearch_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close";
    QTest::newRow("Exit") << "exit";
    QTest::newRow("terminate") << "terminate";
    QTest::newRow("SIGTERM") << "SIGTERM";
  }
  void closeDuringASearch() {
    QFETCH(QString, how);
    Started world;
    CWayfindDlg& dlg = *world;
    dlg.SetSearchFunction(EndlessSearch);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy finished(&dlg, &QDialog::finished);
    bool searchingWhenClosed = true;
    connect(&dlg, &QDialog::finished, this, [&] { searchingWhenClosed = dlg.IsSearching(); });
    dlg.Action(kCmdFindRoutes)->trigger();
    QTest::qWait(50);

    const bool waits = how == "close" || how == "exit";
    RequestClose(dlg, how);
    if (how == "close") dlg.close();  // asked twice, closed once
    if (waits) {
      QVERIFY(dlg.isVisible());  // not before the job has ended
      QCOMPARE(finished.count(), 0);
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(searchingWhenClosed, !waits);
    QVERIFY(!dlg.SearchingWindow().isVisible());
    QVERIFY(!dlg.isVisible());
    QTRY_VERIFY(!dlg.IsSearching());  // cancelled
  }

  // Once a close has come, no message of the ending search waits for OK:
  // one told after the close is not shown as a box, one open when the close
  // comes is closed. Real message boxes, as the program shows them.
  void noMessageHoldsUpAClose_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("openBefore");
    for (const char* how : {"close", "exit", "terminate", "SIGTERM"}) {
      QTest::newRow(qPrintable(QString(how) + ", message after the close")) << how << false;
      QTest::newRow(qPrintable(QString(how) + ", message open at the close")) << how << true;
    }
  }
  void noMessageHoldsUpAClose() {
    QFETCH(QString, how);
    QFETCH(bool, openBefore);
    Started world;
    CWayfindDlg& dlg = *world;
    dlg.SetSearchFunction([openBefore](const CCatalogue& catalogue, const SearchRequest& request,
                                       ISearchHost& host, const std::atomic<bool>& cancel) {
      if (openBefore) host.ShowMessage(kBudgetMessage);
      SearchResult result = EndlessSearch(catalogue, request, host, cancel);
      host.ShowMessage(kBudgetMessage);  // as a search cut short by its budget ends
      return result;
    });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy finished(&dlg, &QDialog::finished);
    const MessageWatch watch(openBefore ? std::function<void()>([&] { RequestClose(dlg, how); })
                                        : std::function<void()>());
    dlg.Action(kCmdFindRoutes)->trigger();
    if (!openBefore) {
      QTest::qWait(50);
      RequestClose(dlg, how);
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(watch.m_leftOpen, QStringList());
    QCOMPARE(watch.m_seen, openBefore ? QStringList{kBudgetMessage} : QStringList());
    QVERIFY(!dlg.isVisible());
  }

  // SIGTERM while a message of the window is open, with a field that does
  // not parse: the box is closed, the other fields are still taken, and the
  // window ends without a further message.
  void terminateWhileAFieldMessageIsOpen() {
    Started world;
    CWayfindDlg& dlg = *world;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.findChild<QLineEdit*>("cutoffEdit")->setText("thirty");
    const double cutOff = dlg.SettingsValues().m_dfCutOff;
    const MessageWatch watch([&] {
      dlg.findChild<QCheckBox*>("useTownsCheck")->setChecked(dlg.SettingsValues().m_bUseTowns == 0);
      RequestClose(dlg, "SIGTERM");
    });
    const int useTowns = dlg.SettingsValues().m_bUseTowns;
    dlg.Action(kCmdWithin)->trigger();  // "Please enter a number."
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(watch.m_seen, QStringList{"Please enter a number."});
    QCOMPARE(watch.m_leftOpen, QStringList());
    QCOMPARE(dlg.SettingsValues().m_dfCutOff, cutOff);
    QCOMPARE(dlg.SettingsValues().m_bUseTowns, useTowns == 0 ? 1 : 0);
  }

  // The window destroyed while its worker waits for a message: the job is
  // given up and joined, nothing hangs.
  void destroyedWhileTheJobWaits() {
    std::atomic<bool> asked{false};
    SetMessageResponder([](const std::string&) { QFAIL("the message must not be shown"); });
    {
      Started world;
      CWayfindDlg& dlg = *world;
      dlg.SetSearchFunction([&](const CCatalogue&, const SearchRequest&, ISearchHost& host,
                                const std::atomic<bool>&) {
        asked = true;
        host.ShowMessage("never shown");
        return SearchResult{};
      });
      dlg.show();
      dlg.Action(kCmdFindRoutes)->trigger();
      while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
  }
};

QTEST_MAIN(SearchWindowTest)
#include "SearchWindowTest.moc"
