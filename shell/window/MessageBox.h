#pragma once
//! The one way the program shows a message with one OK button. Tests install
//! a responder ahead of time, which then takes every message instead of a
//! real box.

#include <functional>
#include <string>

class QWidget;

namespace wayfind::shell {

using MessageResponder = std::function<void(const std::string& text)>;

//! Shows `text` (UTF-8) in a modal message box with an OK button owned by
//! `parent` and returns when it is closed.
void ShowMessage(QWidget* parent, const std::string& text);

//! The same box shown over `parent` once the event loop runs, without
//! waiting for it to be closed (a start-up report over the opening window).
//! A responder takes the text at once.
void ShowMessageWithoutWaiting(QWidget* parent, const std::string& text);

//! Closes, as if OK were pressed, every box of ShowMessage that is open over
//! `parent` (over any window when `parent` is null). Used when the program
//! must end: nobody may be waiting to press OK then.
void CloseOpenMessages(const QWidget* parent = nullptr);

//! Replaces the box by `responder` until it is reset with an empty function.
void SetMessageResponder(MessageResponder responder);

}  // namespace wayfind::shell
