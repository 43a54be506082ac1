#pragma once
//! The pictures of the program, painted at start-up: the 16 location icons
//! (index as `IconIndex` gives it), the toolbar images and the window icon.

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "catalogue/CLocation.h"

namespace wayfind::shell {

inline constexpr int kLocationIconCount = kLocationKindCount;

//! The 16 location icons at `size` pixels square, one per `LocationKind`,
//! in the order of its values (as `IconIndex` gives them).
const std::vector<QPixmap>& LocationIcons(int size = 16);

//! The toolbar picture of a command id (32 by 32, with a 16 by 16 form).
QIcon CommandIcon(int commandId);

//! The program's window icon: the built-in program picture when the program
//! carries it, otherwise a painted compass.
QIcon AppIcon();

}  // namespace wayfind::shell
