#pragma once
//! The via stops of the main window: a short list, shown while it holds
//! any (a small window of its own, which can be docked beside the
//! controls), of the places a route search passes in
//! order. "Add Via" beside the destination picker adds the destination;
//! the list removes a stop and moves one up or down.

#include <QDockWidget>
#include <string>
#include <vector>

#include "catalogue/Place.h"

class QListWidget;
class QPushButton;

namespace wayfind::shell {

class CViaStops : public QDockWidget {
  Q_OBJECT
 public:
  explicit CViaStops(QWidget* parent = nullptr);

  //! Appends a place shown as `text`.
  void Add(const PlaceChoice& place, const std::string& text);
  void Clear();
  //! The places in order.
  const std::vector<PlaceChoice>& Places() const { return m_aPlaces; }
  //! The texts the list shows, in order.
  std::vector<std::string> Texts() const { return m_aTexts; }

  //! Moves the selected stop by `step` (-1 up, +1 down).
  void MoveSelected(int step);
  void RemoveSelected();

 signals:
  //! The list was emptied (the panel hides).
  void emptied();

 private:
  void Refill(int selected);

  std::vector<PlaceChoice> m_aPlaces;
  std::vector<std::string> m_aTexts;
  QListWidget* m_pList = nullptr;
  QPushButton *m_pUp = nullptr, *m_pDown = nullptr, *m_pRemove = nullptr;
};

}  // namespace wayfind::shell
