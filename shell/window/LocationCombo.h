#pragma once
//! The drop-down list of the main window. Location pickers draw each entry
//! with its location icon (the icon index is computed when the list is
//! filled and stored with the entry, so drawing never looks at the
//! catalogue); every picker shows its current text in normal colours in a
//! read-only box laid over it while it is disabled.

#include <QAbstractListModel>
#include <QComboBox>
#include <QFrame>
#include <QPixmap>
#include <functional>
#include <vector>

#include "catalogue/Labels.h"
#include "results/PickerSearch.h"

class QButtonGroup;
class QLineEdit;
class QListView;

namespace wayfind::shell {

//! Item data role holding an entry's catalogue index (kNoLocation for none).
inline constexpr int kCatalogueIndexRole = Qt::UserRole + 1;
//! Item data role holding an entry's icon index (0..15).
inline constexpr int kIconIndexRole = Qt::UserRole + 2;

struct PickerItem {
  QString m_szText;  //!< the entry's text as shown
  LocIdx m_nIndex = kNoLocation;
  int m_nIcon = 0;
};

//! The entries of one picker, in the order given.
class CPickerModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  void SetItems(std::vector<PickerItem> items);
  void SetIcons(const std::vector<QPixmap>* icons) { m_pIcons = icons; }
  const PickerItem& Item(int row) const { return m_aItems[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<PickerItem> m_aItems;
  const std::vector<QPixmap>* m_pIcons = nullptr;
};

class CLocationCombo;

//! The entries of a picker that match the search, best first (rows of the
//! picker's own model).
class CMatchModel : public QAbstractListModel {
  Q_OBJECT
 public:
  CMatchModel(const CPickerModel* source, QObject* parent) : QAbstractListModel(parent), m_pSource(source) {}
  void SetRows(std::vector<int> rows);
  int SourceRow(int row) const { return m_aRows[static_cast<std::size_t>(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const CPickerModel* m_pSource;
  std::vector<int> m_aRows;
};

//! The pop-up of a location picker: a search field, the kind filter and the
//! matching entries with their icons. Enter or a click picks an entry.
class CPickerPopup : public QFrame {
  Q_OBJECT
 public:
  explicit CPickerPopup(CLocationCombo* combo);

  //! Opens under the picker with `text` in the search field.
  void Open(const QString& text);
  QLineEdit* SearchField() const { return m_pSearch; }
  QListView* List() const { return m_pList; }
  //! Sets the kind filter (also by its buttons).
  void SetKind(PickerKind kind);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Refilter();
  void Choose();

  CLocationCombo* m_pCombo;
  QLineEdit* m_pSearch;
  QButtonGroup* m_pKinds;
  QListView* m_pList;
  CMatchModel* m_pMatches;
  PickerKind m_kind = PickerKind::All;
};

class CLocationCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CLocationCombo(QWidget* parent = nullptr);
  ~CLocationCombo() override;

  //! Location pickers: draw the icons of `icons` at `iconSize` pixels.
  void SetImageList(const std::vector<QPixmap>* icons, int iconSize);
  //! Replaces all entries in one pass, in the order of `entries`; an
  //! entry's icon is `iconOfIndex[entry's catalogue index]` (0 when out of range).
  void Fill(const PickerList& entries, const std::vector<int>& iconOfIndex);
  //! Replaces all entries by plain texts (the direction selectors).
  void FillTexts(const QStringList& texts);
  //! Selects line `row` (-1: none) as the program, not the user, does: no
  //! change signal is sent; a disabled picker's box shows the new text.
  void SetSelection(int row);
  //! Catalogue index of the selected entry, or kNoLocation.
  LocIdx SelectedIndex() const;
  //! The line of the entry of catalogue index `index`; -1 when none holds it.
  int RowOf(LocIdx index) const;
  //! The text the disabled box shows: the selected text, without its first
  //! and last character when it begins with «; empty when nothing is selected.
  QString DisplayText() const;
  //! The read-only box shown while disabled (null until first needed).
  QLineEdit* DisabledEdit() const { return m_pDisabledEdit; }
  int IconSize() const { return m_nIconSize; }

  //! The ranking of the search pop-up: entry rows matching a text and kind, best first.
  using SearchFunction = std::function<std::vector<std::size_t>(const std::string& query, PickerKind kind)>;
  //! Gives the picker a search pop-up in place of its plain list.
  void SetSearch(SearchFunction search);
  //! The search pop-up, null for a picker without one.
  CPickerPopup* Popup() const { return m_pPopup; }
  std::vector<std::size_t> Matches(const std::string& query, PickerKind kind) const { return m_search(query, kind); }
  const CPickerModel* PickerModel() const { return m_pModel; }
  //! Selects `row` as the user does: the change and activation signals follow.
  void ChooseRow(int row);

  void showPopup() override;
  void hidePopup() override;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void RefreshDisabledEdit();
  void PlaceDisabledEdit();

  CPickerModel* m_pModel;
  const std::vector<QPixmap>* m_pImageList = nullptr;
  int m_nIconSize = 0;
  QLineEdit* m_pDisabledEdit = nullptr;
  SearchFunction m_search;
  CPickerPopup* m_pPopup = nullptr;
};

}  // namespace wayfind::shell
