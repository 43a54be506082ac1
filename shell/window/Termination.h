#pragma once
//! SIGTERM and the end of the desktop session, handled like Exit on the
//! window's thread instead of killing the process mid-way.

#include <functional>

class QObject;

namespace wayfind::shell {

//! From now on SIGTERM, and the session manager's request to save before
//! logout, run `onTerminate` on the thread of `context` (once per request).
//! When `context` goes, SIGTERM gets its default action back.
void RouteTerminationTo(QObject* context, std::function<void()> onTerminate);

}  // namespace wayfind::shell
