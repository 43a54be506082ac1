#pragma once
//! The "Searching..." window shown while a Find Routes job runs: a progress
//! bar (0..100), the bold green count of routes found, the time the search
//! is estimated to run still (empty until it is known) and "Stop Search".
//!
//! It is a window of its own, not a child of the main window, so that it
//! stays usable while the main window is disabled; the main window is its
//! transient parent (it stays above it and is centred over it). Escape,
//! Alt+F4 and the window manager's close all act as "Stop Search", and the
//! window never goes away by itself: only Finish, at the end of the job,
//! takes it down.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class CHyperlinkStatic;

namespace wayfind::shell {

class CSearchingDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSearchingDlg(QWidget* parent = nullptr);

  //! Shows the window afresh (progress 0, count "0") centred over `owner`.
  void Open(QWidget* owner);
  //! Takes the window down at the end of the job.
  void Finish();

  void SetProgress(int position);
  void SetCountText(const QString& text);
  void SetTimeLeftText(const QString& text);

  QPushButton* StopButton() const { return m_pStop; }
  QLabel* TimeLeft() const { return m_pTimeLeft; }
  QProgressBar* ProgressBar() const { return m_pProgress; }
  CHyperlinkStatic* CountText() const { return m_pCount; }

 signals:
  //! "Stop Search" in any of its forms.
  void stopRequested();

 public slots:
  void OnStopSearch();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  CHyperlinkStatic* m_pCount = nullptr;
  QProgressBar* m_pProgress = nullptr;
  QLabel* m_pTimeLeft = nullptr;
  QPushButton* m_pStop = nullptr;
  bool m_bFinishing = false;
};

}  // namespace wayfind::shell
