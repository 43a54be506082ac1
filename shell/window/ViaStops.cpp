/*
 * Keeps the ordered via stops in two parallel vectors, the places and their texts, and shows them
 * as a numbered list. Each change edits both vectors at the same position and then calls Refill,
 * which rebuilds the list from them, so a row number is also an index into both.
 */
#include "shell/window/ViaStops.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/DisplayText.h"

namespace wayfind::shell {

CViaStops::CViaStops(QWidget* parent) : QDockWidget("Via Stops", parent) {
  setObjectName("viaStopsPanel");
  // Not closable: a hidden stop would still be passed. It hides when emptied.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  m_pList = new QListWidget(body);
  m_pList->setObjectName("viaStopsList");
  m_pList->setAccessibleName("Via Stops");
  m_pList->setToolTip("The places a route passes between the source and the destination, in order");
  column->addWidget(m_pList, 1);
  auto* buttons = new QHBoxLayout;
  m_pUp = new QPushButton("Up", body);
  m_pDown = new QPushButton("Down", body);
  m_pRemove = new QPushButton("Remove", body);
  m_pUp->setObjectName("viaUpButton");
  m_pDown->setObjectName("viaDownButton");
  m_pRemove->setObjectName("viaRemoveButton");
  m_pUp->setAccessibleName("Move Via Stop Up");
  m_pDown->setAccessibleName("Move Via Stop Down");
  m_pRemove->setAccessibleName("Remove Via Stop");
  for (QPushButton* b : {m_pUp, m_pDown, m_pRemove}) buttons->addWidget(b);
  column->addLayout(buttons);
  setWidget(body);
  connect(m_pUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(m_pDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  connect(m_pRemove, &QPushButton::clicked, this, &CViaStops::RemoveSelected);
}

void CViaStops::Add(const PlaceChoice& place, const std::string& text) {
  m_aPlaces.push_back(place);
  m_aTexts.push_back(text);
  Refill(static_cast<int>(m_aPlaces.size()) - 1);
}

void CViaStops::Clear() {
  m_aPlaces.clear();
  m_aTexts.clear();
  Refill(-1);
}

// A move past either end does nothing. The row is tested by itself because with nothing selected
// it is -1, and a step of 1 would make the target a valid 0.
void CViaStops::MoveSelected(int step) {
  const int at = m_pList->currentRow();
  const int to = at + step;
  if (at < 0 || to < 0 || to >= static_cast<int>(m_aPlaces.size())) return;
  std::swap(m_aPlaces[at], m_aPlaces[to]);
  std::swap(m_aTexts[at], m_aTexts[to]);
  Refill(to);
}

// The selection stays at the same row, or goes to the new last one: removing row 2 of three
// selects row 1, and removing the only stop gives -1, no selection.
void CViaStops::RemoveSelected() {
  const int at = m_pList->currentRow();
  if (at < 0 || at >= static_cast<int>(m_aPlaces.size())) return;
  m_aPlaces.erase(m_aPlaces.begin() + at);
  m_aTexts.erase(m_aTexts.begin() + at);
  Refill(std::min(at, static_cast<int>(m_aPlaces.size()) - 1));
}

// The numbers are part of the row texts, so a move or removal rewrites all rows. An empty list
// emits emptied even if it was empty before.
void CViaStops::Refill(int selected) {
  m_pList->clear();
  for (std::size_t i = 0; i < m_aTexts.size(); ++i) {
    m_pList->addItem(QString::number(i + 1) + ". " + QString::fromUtf8(DecodeForDisplay(m_aTexts[i])));
  }
  if (selected >= 0) m_pList->setCurrentRow(selected);
  const bool any = !m_aPlaces.empty();
  m_pUp->setEnabled(any);
  m_pDown->setEnabled(any);
  m_pRemove->setEnabled(any);
  if (!any) emit emptied();
}

}  // namespace wayfind::shell
