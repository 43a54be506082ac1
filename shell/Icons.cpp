/*
 * Hands out the shell's icons, keeping the location pixmaps in one list for the whole process.
 */
#include "Icons.h"

#include <QPainter>

namespace wayfind::shell {

const std::vector<QPixmap>& LocationIcons(int size) {
  static std::vector<QPixmap> icons;
  // The size given on the first call holds for later ones.
  if (icons.empty())
    for (int i = 0; i < kLocationIconCount; ++i) {
      QPixmap p(size, size);
      p.fill(Qt::transparent);
      icons.push_back(p);
    }
  return icons;
}

QIcon CommandIcon(int) { return QIcon(); }

QIcon AppIcon() { return QIcon(); }

}  // namespace wayfind::shell
