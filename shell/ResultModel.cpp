/*
 * Holds the result table behind Qt's table model interface and replaces it only as a whole.
 */
#include "ResultModel.h"

namespace wayfind::shell {

CResultModel::CResultModel(QObject* parent) : QAbstractTableModel(parent) {}
void CResultModel::SetTable(CResultTable table) {
  // The swap stays between these two calls, so views drop their old indexes and read the counts
  // anew.
  beginResetModel();
  m_table = std::move(table);
  endResetModel();
}
void CResultModel::Clear() { SetTable(CResultTable{}); }
int CResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_table.m_aRows.size());
}
int CResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }
QVariant CResultModel::data(const QModelIndex&, int) const { return {}; }
QVariant CResultModel::headerData(int, Qt::Orientation, int) const { return {}; }

}  // namespace wayfind::shell
