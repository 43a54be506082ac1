/*
 * Carries SIGTERM from the signal handler to the event loop: the handler writes a byte into a
 * socket pair, and a notifier on the other end reads it and runs the callback.
 */
#include "shell/window/Termination.h"

#include <QGuiApplication>
#include <QObject>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wayfind::shell {
namespace {

// The signal handler may only write to a descriptor; the window's thread
// reads the other end of the pair.
int g_signalPair[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPair[0], &byte, 1);
}

}  // namespace

void RouteTerminationTo(QObject* context, std::function<void()> onTerminate) {
  // The pair is made once and used again by later calls. Without it nothing is routed.
  if (g_signalPair[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPair) != 0) {
    g_signalPair[0] = g_signalPair[1] = -1;
    return;
  }
  auto* notifier = new QSocketNotifier(g_signalPair[1], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [onTerminate] {
    char bytes[16];
    // Bytes that wait together are taken by one read and cause one call.
    [[maybe_unused]] const ssize_t got = ::read(g_signalPair[1], bytes, sizeof bytes);
    onTerminate();
  });
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(app, &QGuiApplication::commitDataRequest, context,
                     [onTerminate](QSessionManager&) { onTerminate(); });
  }
  QObject::connect(context, &QObject::destroyed, [] { std::signal(SIGTERM, SIG_DFL); });

  // Installed last, when the pair and its reader are ready.
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace wayfind::shell
