/*
 * Turns the callbacks of a search run into Qt signals and messages for the window. The constructor
 * wires them once; each accepted Start sets a new message owner and ends the silence left by an
 * earlier job.
 */
#include "shell/job/SearchJob.h"

#include <QWidget>
#include <iostream>

#include "shell/window/MessageBox.h"

namespace wayfind::shell {

CSearchJob::CSearchJob(QObject* parent) : QObject(parent) {
  // Posted functions run on this object's thread; Qt drops them once the
  // object is gone.
  PostToWindow post = [this](std::function<void()> fn) {
    // Queued even when called on this object's own thread, so the function never runs inside its
    // caller.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
  };
  SearchRunEvents events;
  events.m_showMessage = [this](const std::string& text) {
    if (m_bSilenced)
      std::cerr << "wayfind: " << text << '\n';
    else
      ShowMessage(m_messageOwner, text);
  };
  events.m_progress = [this](int position, const std::string& countText) {
    emit progressChanged(position);
    emit countTextChanged(QString::fromUtf8(countText.data(), static_cast<qsizetype>(countText.size())));
  };
  events.m_ended = [this] { emit finished(); };
  events.m_timeLeft = [this](const std::string& text) {
    emit timeLeftChanged(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  m_run = std::make_unique<CSearchRun>(std::move(post), std::move(events));
}

// m_run is declared last and so destroyed first, while the members its callbacks use still exist.
CSearchJob::~CSearchJob() = default;

bool CSearchJob::Start(const CCatalogue& catalogue, SearchRequest request, std::atomic<bool>& cancel,
                       QWidget* messageOwner, SearchFunction search) {
  // Refused before any member changes, so the running job keeps its message owner and its silence.
  if (m_run->IsRunning()) return false;
  m_messageOwner = messageOwner;
  m_bSilenced = false;
  return m_run->Start(catalogue, std::move(request), cancel, std::move(search));
}

void CSearchJob::Silence() {
  // Set before the closing, so that a message arriving meanwhile opens no new box.
  m_bSilenced = true;
  if (m_messageOwner) CloseOpenMessages(m_messageOwner);
}

}  // namespace wayfind::shell
