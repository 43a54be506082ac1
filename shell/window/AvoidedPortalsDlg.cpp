/*
 * Shows the avoided portals and lets the user take some off. The dialog edits its own copy of the
 * key set, which the caller reads back through Keys(). Fill rebuilds the list from that set, and
 * OnUseAgain erases the selected keys and calls Fill again, so the rows follow the set after every
 * removal.
 */
#include "shell/window/AvoidedPortalsDlg.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "output/TextForms.h"

namespace wayfind::shell {

CAvoidedPortalsDlg::CAvoidedPortalsDlg(const CCatalogue& catalogue, std::set<CPortalKey> keys, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_keys(std::move(keys)) {
  setObjectName("avoidedPortalsDialog");
  setWindowTitle("Avoided Portals");
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel("Portals that routes do not pass through:", this);
  m_pList = new QListWidget(this);
  m_pList->setObjectName("avoidedPortalList");
  m_pList->setAccessibleName("Avoided portals");
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  label->setBuddy(m_pList);
  m_pUseAgain = new QPushButton("Use This Portal Again", this);
  m_pUseAgain->setObjectName("useThisPortalAgain");
  m_pUseAgain->setAccessibleName("Use This Portal Again");
  // Push buttons in a dialog are auto-default, so without this Enter could take the selected
  // portals off the list.
  m_pUseAgain->setAutoDefault(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setObjectName("close");
  buttons->button(QDialogButtonBox::Close)->setAccessibleName("Close");
  buttons->addButton(m_pUseAgain, QDialogButtonBox::ActionRole);
  layout->addWidget(label);
  layout->addWidget(m_pList, 1);
  layout->addWidget(buttons);
  resize(560, 320);

  connect(m_pUseAgain, &QPushButton::clicked, this, &CAvoidedPortalsDlg::OnUseAgain);
  // Close has the reject role, yet it ends the dialog as accepted; Escape still rejects. The
  // edited set stays in m_keys either way.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  auto* del = new QShortcut(QKeySequence::Delete, m_pList);
  // Delete acts only while the list itself has the focus.
  del->setContext(Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, &CAvoidedPortalsDlg::OnUseAgain);
  connect(m_pList, &QListWidget::itemSelectionChanged, this,
          [this] { m_pUseAgain->setEnabled(!m_pList->selectedItems().isEmpty()); });
  Fill();
}

void CAvoidedPortalsDlg::Fill() {
  m_pList->clear();
  m_aShown.clear();
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (AvoidedPortalRow& row : AvoidedPortalRows(m_catalogue, m_keys)) {
    auto* item = new QListWidgetItem(QString::fromStdString(DecodeForDisplay(row.m_szText)), m_pList);
    if (!row.m_bPresent) {
      item->setForeground(grey);
      item->setToolTip("Not in the locations file now; kept in case it comes back");
    }
    // Added in step with the list items: row n of the list is m_aShown[n], which OnUseAgain relies
    // on.
    m_aShown.push_back(std::move(row.m_key));
  }
  if (m_pList->count() > 0) m_pList->setCurrentRow(0);
  // Set directly as well, since a list that starts out empty need not send a selection change.
  m_pUseAgain->setEnabled(!m_pList->selectedItems().isEmpty());
}

void CAvoidedPortalsDlg::OnUseAgain() {
  // Read before Fill, which rebuilds the list and moves to row 0.
  const int current = m_pList->currentRow();
  bool removed = false;
  for (int row = 0; row < m_pList->count(); ++row) {
    // The erase stands left of the `||`, so it runs for each selected row; the other way round,
    // the first success would skip the rest.
    if (m_pList->item(row)->isSelected()) removed = m_keys.erase(m_aShown[static_cast<std::size_t>(row)]) != 0 || removed;
  }
  if (!removed) return;
  Fill();
  // Keeps the place in the list, held to the last row: with row 4 of five removed, four remain and
  // min(4, 3) selects row 3.
  if (m_pList->count() > 0) m_pList->setCurrentRow(std::min(current, m_pList->count() - 1));
}

}  // namespace wayfind::shell
