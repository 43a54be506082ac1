#pragma once
//! The drop-down list of the main window. Location pickers draw each entry
//! with its location icon (computed when the list is filled, so drawing never
//! looks at the catalogue); every picker shows its current text in normal
//! colours in a read-only box while it is disabled.

#include <QComboBox>
#include <QPixmap>
#include <span>
#include <vector>

#include "Labels.h"

class QLineEdit;
class QStandardItemModel;

namespace wayfind::shell {

//! Item data role holding an entry's catalogue index.
inline constexpr int kCatalogueIndexRole = Qt::UserRole + 1;
//! Item data role holding an entry's icon index (0..15).
inline constexpr int kIconIndexRole = Qt::UserRole + 2;

class CLocationCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CLocationCombo(QWidget* parent = nullptr);
  ~CLocationCombo() override;

  //! Location pickers: icons of `icons` drawn `iconSize` pixels square.
  void SetImageList(const std::vector<QPixmap>* icons, int iconSize);
  //! Replaces all entries in one pass; `iconOf` gives each entry's icon.
  void Fill(const PickerList& entries, std::span<const int> iconOfIndex);
  //! Catalogue index of the selected entry, or kNoLocation.
  LocIdx SelectedIndex() const;
  //! The text the disabled box shows: the selected text, without its first
  //! and last character when it begins with «; empty when nothing is selected.
  QString DisplayText() const;
  //! The read-only box shown while disabled (null until first needed).
  QLineEdit* DisabledEdit() const;
};

}  // namespace wayfind::shell
