#pragma once
//! The result list's model: the rows of a core result table shown in six
//! columns with a small icon per row.

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>
#include <array>
#include <vector>

#include "results/ResultRows.h"

namespace wayfind::shell {

class CResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CResultModel(QObject* parent = nullptr);

  void SetIcons(const std::vector<QPixmap>* icons) { m_pIcons = icons; }
  //! Replaces every row and the shown columns.
  void SetTable(CResultTable table);
  void Clear();
  //! Sorts the rows by distance or by description (the core's orders).
  void SortRows(bool byDescription);
  const CResultTable& Table() const { return m_table; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  CResultTable m_table;
  std::vector<std::array<QString, kColumnCount>> m_aDisplay;  //!< decoded texts
  const std::vector<QPixmap>* m_pIcons = nullptr;
};

}  // namespace wayfind::shell
