/*
 * Sets the list up on QComboBox, whose parent takes ownership: a combo made with a parent is
 * deleted along with it and needs no delete.
 */
#include "LocationCombo.h"

#include <QLineEdit>

namespace wayfind::shell {

CLocationCombo::CLocationCombo(QWidget* parent) : QComboBox(parent) {}
CLocationCombo::~CLocationCombo() = default;
void CLocationCombo::SetImageList(const std::vector<QPixmap>*, int) {}
void CLocationCombo::Fill(const PickerList&, std::span<const int>) {}
LocIdx CLocationCombo::SelectedIndex() const { return kNoLocation; }
QString CLocationCombo::DisplayText() const { return {}; }
QLineEdit* CLocationCombo::DisabledEdit() const { return nullptr; }

}  // namespace wayfind::shell
