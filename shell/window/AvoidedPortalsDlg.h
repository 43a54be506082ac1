#pragma once
//! CAvoidedPortalsDlg: the "Avoided Portals" dialog. It lists the avoid list
//! by portal description (in the order of the descriptions) and takes
//! portals off it with "Use This Portal Again". A key whose record is no
//! longer in the locations file stays on the list, since the file may come
//! back; it is shown greyed, by the name and coordinates of its key.

#include <QDialog>
#include <set>
#include <vector>

#include "catalogue/Catalogue.h"
#include "search/TravelRules.h"

class QListWidget;
class QPushButton;

namespace wayfind::shell {

class CAvoidedPortalsDlg : public QDialog {
  Q_OBJECT
 public:
  CAvoidedPortalsDlg(const CCatalogue& catalogue, std::set<CPortalKey> keys, QWidget* parent = nullptr);

  //! The list as it stands now.
  const std::set<CPortalKey>& Keys() const { return m_keys; }
  QListWidget* List() const { return m_pList; }
  QPushButton* UseAgainButton() const { return m_pUseAgain; }

 private:
  void Fill();
  void OnUseAgain();

  const CCatalogue& m_catalogue;
  std::set<CPortalKey> m_keys;
  std::vector<CPortalKey> m_aShown;  //!< the key of each list row
  QListWidget* m_pList = nullptr;
  QPushButton* m_pUseAgain = nullptr;
};

}  // namespace wayfind::shell
