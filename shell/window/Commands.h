#pragma once
//! The commands of the main window's toolbar. Each has an id (the key of
//! `CWayfindDlg::Action`), a row in the toolbar table (Commands.cpp: its
//! place, object name, texts, handler and shortcut) and a picture
//! (`CommandIcon`). A new toolbar command is an id here, a row there and
//! its picture.

#include <QKeySequence>
#include <span>
#include <string_view>

namespace wayfind::shell {

class CWayfindDlg;

enum CommandId : int {
  kCmdFindRoutes = 32771,
  kCmdNearby = 32772,
  kCmdWithin = 32773,
  kCmdCopy = 32774,
  kCmdPrint = 32775,
  kCmdExit = 32776,
  kCmdListLifestones = 32779,
  kCmdListPortals = 32780,
  kCmdListTowns = 32781,
  kCmdListOutposts = 32782,
  kCmdAbout = 32784,
  kCmdToggleLink = 32800,
  kCmdListMeetingHalls = 32804,
  kCmdNearestByTravel = 32805,
  kSeparator = 0,
};

//! One slot of the toolbar; a slot with id kSeparator is a separator.
struct ToolbarCommand {
  int m_nId = kSeparator;
  const char* m_szName = nullptr;  //!< object name of the action
  std::string_view m_szText;       //!< "description\nshort name"
  void (CWayfindDlg::*m_pHandler)() = nullptr;
  bool m_bCheckable = false;
  int m_nKey = 0;  //!< a key of its own (Qt::Key_F5), or 0
  QKeySequence::StandardKey m_standardKey = QKeySequence::UnknownKey;  //!< else the platform's key for it
};

//! The toolbar's slots in order.
std::span<const ToolbarCommand> ToolbarCommands();

//! The whole text of a command id; empty for an id without one.
std::string_view CommandString(int id);

//! The tool tip of a command: the part after the first line feed, at most
//! 79 characters; empty when the id has no text or the text no second part.
std::string_view ToolTipText(int id);

}  // namespace wayfind::shell
