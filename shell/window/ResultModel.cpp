/*
 * Serves a result table to Qt views from two parallel lists: the rows in m_table and their decoded
 * texts in m_aDisplay, matched by row number. Decoding happens once, in SetTable, so data only
 * looks texts up. Clear and SortRows also go through SetTable, which keeps the two lists in step.
 */
#include "shell/window/ResultModel.h"

#include "output/TextForms.h"

namespace wayfind::shell {

CResultModel::CResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void CResultModel::SetTable(CResultTable table) {
  // Both lists change between beginResetModel and endResetModel, so views drop their old indexes,
  // and with them the selection.
  beginResetModel();
  m_table = std::move(table);
  m_aDisplay.clear();
  m_aDisplay.reserve(m_table.m_aRows.size());
  for (const CResultRow& row : m_table.m_aRows) {
    std::array<QString, kColumnCount> texts;
    for (int c = 0; c < kColumnCount; ++c)
      texts[static_cast<std::size_t>(c)] =
          QString::fromStdString(DecodeForDisplay(row.m_aText[static_cast<std::size_t>(c)]));
    m_aDisplay.push_back(std::move(texts));
  }
  endResetModel();
}

void CResultModel::Clear() { SetTable(CResultTable{}); }

void CResultModel::SortRows(bool byDescription) {
  // Sorted on a copy, so the shown rows stay unchanged until SetTable swaps them inside a reset.
  CResultTable table = m_table;
  wayfind::SortResults(table.m_aRows, byDescription);
  SetTable(std::move(table));
}

int CResultModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells in a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_table.m_aRows.size());
}

int CResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const auto column = static_cast<std::size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // The other columns give no tooltip.
      if (role == Qt::ToolTipRole && column != kColLocation && column != kColDescription) return {};
      return m_aDisplay[row][column];
    case Qt::DecorationRole: {
      const int icon = m_table.m_aRows[row].m_nIcon;
      // A row without a usable icon shows none: with 5 icons, numbers 0 to 4 draw and -1 or 5 do
      // not. The list is borrowed, so it must outlive its use here.
      if (column != kColIcon || m_pIcons == nullptr || icon < 0 || icon >= static_cast<int>(m_pIcons->size()))
        return {};
      return (*m_pIcons)[static_cast<std::size_t>(icon)];
    }
    case Qt::TextAlignmentRole:
      // Passed as a plain int; distances align right so that they line up by their last digit.
      return QVariant::fromValue<int>((column == kColDist ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant CResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kColumnHeaders[static_cast<std::size_t>(section)]);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue<int>((section == kColDist ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

}  // namespace wayfind::shell
