#include "shell/window/LocationCombo.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "output/TextForms.h"

namespace wayfind::shell {

void CPickerModel::SetItems(std::vector<PickerItem> items) {
  beginResetModel();
  m_aItems = std::move(items);
  endResetModel();
}

int CPickerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_aItems.size());
}

QVariant CPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PickerItem& item = Item(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return item.m_szText;
    case Qt::DecorationRole:
      if (m_pIcons != nullptr && item.m_nIcon >= 0 && item.m_nIcon < static_cast<int>(m_pIcons->size()))
        return (*m_pIcons)[static_cast<std::size_t>(item.m_nIcon)];
      return {};
    case kCatalogueIndexRole:
      return static_cast<qulonglong>(item.m_nIndex);
    case kIconIndexRole:
      return item.m_nIcon;
    default:
      return {};
  }
}

namespace {

//! Draws a list entry: the icon one pixel in from the top-left corner, the
//! text after it; a selected entry on the highlight colour in the inverse
//! of the window-text colour, a disabled one in the inactive-caption colour.
class CPickerDelegate : public QStyledItemDelegate {
 public:
  CPickerDelegate(const CLocationCombo* combo) : QStyledItemDelegate(const_cast<CLocationCombo*>(combo)), m_pCombo(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor windowText = pal.color(QPalette::Active, QPalette::Text);
    QColor text = selected ? QColor::fromRgb(~windowText.rgb() & 0xFFFFFF) : windowText;
    painter->fillRect(option.rect, selected ? pal.color(QPalette::Active, QPalette::Highlight)
                                            : pal.color(QPalette::Active, QPalette::Base));
    const int iconSize = m_pCombo->IconSize();
    if (iconSize > 0) {
      if (!(option.state & QStyle::State_Enabled)) text = pal.color(QPalette::Disabled, QPalette::WindowText);
      const QVariant icon = index.data(Qt::DecorationRole);
      if (icon.canConvert<QPixmap>())
        painter->drawPixmap(option.rect.left() + 1, option.rect.top() + 1, icon.value<QPixmap>());
    }
    painter->setPen(text);
    const QRect textRect = option.rect.adjusted(iconSize + 5, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.rect = option.rect;
      focus.palette = pal;
      m_pCombo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize text = option.fontMetrics.size(Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    return {text.width() + m_pCombo->IconSize() + 10,
            std::max(option.fontMetrics.height() + 4, m_pCombo->IconSize() + 2)};
  }

 private:
  const CLocationCombo* m_pCombo;
};

}  // namespace

CLocationCombo::CLocationCombo(QWidget* parent) : QComboBox(parent), m_pModel(new CPickerModel(this)) {
  setModel(m_pModel);
  setItemDelegate(new CPickerDelegate(this));
  // Long lists open as a scrolling list rather than a screen-high menu.
  setStyleSheet("combobox-popup: 0;");
  setMaxVisibleItems(20);
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (!isEnabled()) RefreshDisabledEdit();
  });
}

CLocationCombo::~CLocationCombo() = default;

void CLocationCombo::SetImageList(const std::vector<QPixmap>* icons, int iconSize) {
  m_pImageList = icons;
  m_nIconSize = iconSize;
  m_pModel->SetIcons(icons);
  setIconSize(QSize(iconSize, iconSize));
}

void CLocationCombo::Fill(const PickerList& entries, const std::vector<int>& iconOfIndex) {
  std::vector<PickerItem> items;
  items.reserve(entries.Size());
  for (const PickerEntry& entry : entries.Entries()) {
    const int icon = entry.m_nIndex < iconOfIndex.size() ? iconOfIndex[entry.m_nIndex] : 0;
    items.push_back({QString::fromStdString(DecodeForDisplay(entry.m_szText)), entry.m_nIndex, icon});
  }
  // A short list opens wide enough for its longest entry; a long one keeps
  // the picker's width rather than measuring every entry.
  constexpr std::size_t kMeasuredEntries = 2000;
  int widest = 0;
  if (items.size() <= kMeasuredEntries)
    for (const PickerItem& item : items) widest = std::max(widest, fontMetrics().horizontalAdvance(item.m_szText));
  view()->setMinimumWidth(widest > 0 ? widest + m_nIconSize + 5 + 30 : 0);
  m_pModel->SetItems(std::move(items));
  setCurrentIndex(-1);
}

void CLocationCombo::FillTexts(const QStringList& texts) {
  std::vector<PickerItem> items;
  for (const QString& text : texts) items.push_back({text, kNoLocation, 0});
  m_pModel->SetItems(std::move(items));
  setCurrentIndex(-1);
}

void CLocationCombo::SetSelection(int row) {
  {
    const QSignalBlocker block(this);
    setCurrentIndex(row);
  }
  if (!isEnabled()) RefreshDisabledEdit();
}

LocIdx CLocationCombo::SelectedIndex() const {
  const int row = currentIndex();
  return row < 0 || row >= m_pModel->rowCount() ? kNoLocation : m_pModel->Item(row).m_nIndex;
}

int CLocationCombo::RowOf(LocIdx index) const {
  if (index == kNoLocation) return -1;
  for (int row = 0; row < m_pModel->rowCount(); ++row)
    if (m_pModel->Item(row).m_nIndex == index) return row;
  return -1;
}

QString CLocationCombo::DisplayText() const {
  const int row = currentIndex();
  if (row < 0 || row >= m_pModel->rowCount()) return {};
  const QString text = m_pModel->Item(row).m_szText;
  if (text.startsWith(QChar(0x00AB))) return text.mid(1, text.size() - 2);
  return text;
}

void CLocationCombo::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  if (isEnabled()) {
    if (m_pDisabledEdit != nullptr) m_pDisabledEdit->hide();
    return;
  }
  if (m_pDisabledEdit == nullptr) {
    m_pDisabledEdit = new QLineEdit(this);
    m_pDisabledEdit->setObjectName("disabledBox");
    m_pDisabledEdit->setReadOnly(true);
    m_pDisabledEdit->setFocusPolicy(Qt::NoFocus);
    m_pDisabledEdit->setFrame(false);
    // The box is a child of a disabled picker and so disabled itself: give
    // its disabled look the normal colours.
    QPalette pal = m_pDisabledEdit->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText, QPalette::Window})
      pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    m_pDisabledEdit->setPalette(pal);
    PlaceDisabledEdit();
  }
  RefreshDisabledEdit();
}

void CLocationCombo::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  if (m_pDisabledEdit != nullptr) PlaceDisabledEdit();
}

void CLocationCombo::PlaceDisabledEdit() {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  m_pDisabledEdit->setGeometry(field.isValid() ? field : rect().adjusted(4, 4, -19, -4));
}

void CLocationCombo::RefreshDisabledEdit() {
  if (m_pDisabledEdit == nullptr) return;
  m_pDisabledEdit->show();
  m_pDisabledEdit->setText(DisplayText());
  m_pDisabledEdit->setCursorPosition(0);
}

}  // namespace wayfind::shell
