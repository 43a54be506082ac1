// The Find Routes job in the main window: the progress window, Stop Search
// in its forms while the main window is blocked, messages of the job and
// close requests during a search. A stand-in search that runs until it is
// cancelled plays the part of a search that would run for minutes.
#include <QAction>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <thread>

#include "Commands.h"
#include "HyperlinkStatic.h"
#include "MessageBox.h"
#include "WayfindDlg.h"

using namespace wayfind;
using namespace wayfind::shell;

namespace {

// Stores a route now and then and reports progress until it is cancelled.
SearchResult EndlessSearch(const CCatalogue&, const SearchRequest&, ISearchHost& host,
                           const std::atomic<bool>& cancel) {
  SearchResult result;
  host.SetCountText("1 Route Found");
  for (int n = 0; !cancel.load(); ++n) {
    result.m_aRoutes.m_aDistance.push_back(1000.0 - n);
    result.m_aRoutes.m_aStops.push_back(0);
    result.m_aRoutes.m_aStart.push_back(result.m_aRoutes.m_aStops.size());
    host.SetProgress(n % 101);
    host.SetCountText(std::to_string(n + 1) + " Routes Found");
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  result.m_bCancelled = true;
  return result;
}

QPoint CentreIn(QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

}  // namespace

class SearchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { SetMessageResponder({}); }

  void progressWindowLooksAsSpecified() {
    CSearchingDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Searching..."));
    QCOMPARE(dlg.ProgressBar()->minimum(), 0);
    QCOMPARE(dlg.ProgressBar()->maximum(), 100);
    QCOMPARE(dlg.CountText()->text(), QString("0"));
    QCOMPARE(dlg.CountText()->font().weight(), QFont::Bold);
    QCOMPARE(dlg.CountText()->LabelColour(), QColor(0, 255, 0));
    QCOMPARE(dlg.CountText()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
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
    CWayfindDlg dlg;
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

  // Stop ends the job at once: the progress window is gone and the main
  // window usable again within 100 ms of the press.
  void stopEndsTheJobPromptly() {
    CWayfindDlg dlg;
    dlg.SetSearchFunction(EndlessSearch);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Action(kCmdFindRoutes)->trigger();
    CSearchingDlg& progress = dlg.SearchingWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QTest::qWait(200);  // let it run for a while

    QElapsedTimer sinceStop;
    sinceStop.start();
    QTest::mouseClick(progress.StopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 5000);
    QVERIFY2(sinceStop.elapsed() <= 100, qPrintable(QString::number(sinceStop.elapsed()) + " ms"));
    QVERIFY(dlg.isEnabled());
  }

  // Stop pressed while a message of the job is open: the message is
  // answered, the job goes on to its end as it would have.
  void stopWhileAMessageOfTheJobIsOpen() {
    CWayfindDlg dlg;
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

  // A close request during a search stops it, waits for its end, then closes.
  void closeDuringASearch_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close";
    QTest::newRow("Exit") << "exit";
    QTest::newRow("terminate") << "terminate";
  }
  void closeDuringASearch() {
    QFETCH(QString, how);
    CWayfindDlg dlg;
    dlg.SetSearchFunction(EndlessSearch);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.Action(kCmdFindRoutes)->trigger();
    QTest::qWait(50);

    if (how == "close") {
      dlg.close();
      dlg.close();  // asked twice, closed once
    } else if (how == "exit") {
      dlg.OnExit();
    } else {
      dlg.OnTerminate();
    }
    QVERIFY(dlg.isVisible());  // not before the job has ended
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!dlg.IsSearching());
    QVERIFY(!dlg.SearchingWindow().isVisible());
    QVERIFY(!dlg.isVisible());
  }

  // The window destroyed while its worker waits for a message: the job is
  // given up and joined, nothing hangs.
  void destroyedWhileTheJobWaits() {
    std::atomic<bool> asked{false};
    SetMessageResponder([](const std::string&) { QFAIL("the message must not be shown"); });
    {
      CWayfindDlg dlg;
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
