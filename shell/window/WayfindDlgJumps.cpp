// What the main window shows of a route's jumps: the Route Cost, the
// route's jumps and the Jump Choices front above the result list. The
// texts are the core's.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVariant>

#include "catalogue/CText.h"
#include "output/Render.h"
#include "shell/window/TravelGroup.h"
#include "shell/window/WayfindDlg.h"

namespace wayfind::shell {

// Judges the text on screen now, not the values UpdateData last pulled, and stops at the first
// field that fails.
bool CWayfindDlg::CostFieldsValid() const {
  for (const QLineEdit* edit : {m_pTravel->JumpCostEdit(), m_pTravel->RecallCostEdit()}) {
    double cost = 0;
    if (!CStrtodWhole(edit->text().toStdString(), cost) || !IsValidCost(cost)) return false;
  }
  return true;
}

void CWayfindDlg::ShowRouteJumps(std::size_t element) {
  const CRouteOrder& routes = m_search.m_aRoutes;
  // The rules kept with the search decide, not the cost fields, which may have been edited since
  // these routes were found.
  const bool costs = m_searchTravel.HasCosts();
  const bool shown = (costs || m_bSearchJumpChoices) && element < routes.size();
  m_pRouteCostLabel->setVisible(shown && costs);
  m_pRouteCost->setVisible(shown && costs);
  m_pRouteJumps->setVisible(shown);
  // A click toggles a checkable button by itself, so each button is set again from the route
  // shown. This stands before the early return, so the marks follow the route even when the jump
  // texts are hidden.
  for (QToolButton* button : m_pJumpFrontRow->findChildren<QToolButton*>()) {
    button->setChecked(button->property("element").value<std::size_t>() == element);
    if (button->isChecked()) m_pJumpFront->ensureWidgetVisible(button);
  }
  if (!shown) {
    m_pRouteCost->clear();
    m_pRouteJumps->clear();
    return;
  }
  // A stop may be a temporary entry, such as typed coordinates, so the view joins the catalogue
  // with the entries of this search.
  const CLocationView locations(m_catalogue, m_search.m_aTemp);
  const RouteJumpTexts texts = JumpTextsOf(locations, m_searchTravel, routes.Stops(element), routes.Distance(element));
  m_pRouteCost->setText(QString::fromStdString(texts.m_szCost));
  m_pRouteJumps->setText(QString::fromStdString(texts.m_szJumps));
}

void CWayfindDlg::ShowJumpFront() {
  auto* row = static_cast<QHBoxLayout*>(m_pJumpFrontRow->layout());
  // takeAt hands over the layout item but leaves its widget alive, so both are deleted; the
  // closing stretch has no widget, and deleting null does nothing. The buttons go at once, so this
  // must not run inside the click of one of them.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const CRouteOrder& routes = m_search.m_aRoutes;
  m_pJumpFront->setVisible(m_bSearchJumpChoices && !routes.empty());
  if (m_bSearchJumpChoices && !routes.empty()) {
    const CLocationView locations(m_catalogue, m_search.m_aTemp);
    const QString separator = QString::fromUtf8(kJumpFrontSeparator).trimmed();
    for (const JumpFrontEntry& entry : JumpFrontEntries(locations, routes)) {
      // Shown at once, so that the front's height is known when it is placed.
      if (row->count() > 0) {
        auto* dot = new QLabel(separator, m_pJumpFrontRow);
        dot->show();
        row->addWidget(dot);
      }
      auto* button = new QToolButton(m_pJumpFrontRow);
      button->setObjectName("jumpFrontEntry");
      button->setText(QString::fromStdString(entry.m_szText));
      button->setAccessibleName(button->text());
      button->setToolTip("Show this route");
      button->setAutoRaise(true);
      button->setCheckable(true);  // checked while its route is shown
      button->setProperty("element", QVariant::fromValue(entry.m_nElement));
      button->setCursor(Qt::PointingHandCursor);
      const std::size_t element = entry.m_nElement;
      connect(button, &QToolButton::clicked, this, [this, element] {
        // The selector counts from the end of the routes: with 5 routes, element 4 is number 1 and
        // element 0 is number 5.
        m_nRouteNumber = static_cast<int>(m_search.m_aRoutes.size() - element);
        ShowRoute(static_cast<long long>(element));
      });
      button->show();
      row->addWidget(button);
    }
    row->addStretch(1);
  }
  // Runs for a hidden front too, so that the list can take the height back.
  LayOutResults();
}

}  // namespace wayfind::shell
