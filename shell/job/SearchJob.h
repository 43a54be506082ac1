#pragma once
//! A Find Routes job as the window sees it: the core's search run with its
//! requests delivered through the Qt event loop of the window's thread.
//! Messages of the job are shown through the message-box wrapper, owned by
//! `messageOwner` (the progress window, which stays enabled).

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

#include "search/SearchRun.h"

class QWidget;

namespace wayfind::shell {

class CSearchJob : public QObject {
  Q_OBJECT
 public:
  explicit CSearchJob(QObject* parent = nullptr);
  //! A job still running is cancelled and waited for (see CSearchRun).
  ~CSearchJob() override;

  bool Start(const CCatalogue& catalogue, SearchRequest request, std::atomic<bool>& cancel,
             QWidget* messageOwner, SearchFunction search);
  bool IsRunning() const { return m_run->IsRunning(); }
  SearchResult TakeResult() { return m_run->TakeResult(); }
  //! The program is ending: the job's open message is closed and its later
  //! messages go to stderr instead of a box, so that nothing waits for OK.
  //! Lasts until the next Start.
  void Silence();

 signals:
  void progressChanged(int position);
  void countTextChanged(const QString& text);
  void timeLeftChanged(const QString& text);
  //! The worker has ended; TakeResult gives its routes.
  void finished();

 private:
  QPointer<QWidget> m_messageOwner;
  bool m_bSilenced = false;
  std::unique_ptr<CSearchRun> m_run;
};

}  // namespace wayfind::shell
