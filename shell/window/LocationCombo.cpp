/*
 * Implements a combo box for locations, with icons, an optional search pop-up and a readable
 * disabled state. Fill turns entries into items of the picker's model, and one delegate paints
 * them in the plain list and the pop-up. Each change of search text or kind asks the picker's
 * search function for rows; the match model maps them back to picker rows, and a choice returns
 * through ChooseRow. Those rows index the picker's model, so the search must cover the same
 * entries in the same order as the last Fill. Set the accessible name before SetSearch, which
 * reads it once.
 */
#include "shell/window/LocationCombo.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "output/TextForms.h"
#include <QCoreApplication>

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
  // Item() does not check its range, so this guard must stay in front of it.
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
  // The picker becomes the QObject parent and so frees the delegate; the const_cast serves only
  // that call.
  CPickerDelegate(const CLocationCombo* combo) : QStyledItemDelegate(const_cast<CLocationCombo*>(combo)), m_pCombo(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor windowText = pal.color(QPalette::Active, QPalette::Text);
    // Inverts the red, green and blue bits: black 0x000000 becomes white 0xFFFFFF, and 0x202020
    // becomes 0xDFDFDF. The mask drops the alpha byte.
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
    // Text starts 5 pixels after the icon, at 21 for 16-pixel icons. sizeHint adds 10 to leave the
    // same room on the right, so change both together.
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

void CMatchModel::SetRows(std::vector<int> rows) {
  beginResetModel();
  m_aRows = std::move(rows);
  endResetModel();
}

int CMatchModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_aRows.size());
}

// Row numbers here are ranks among the matches: with rows {7, 2}, row 0 shows picker row 7. A
// stale row past the end of a refilled picker gives an invalid source index and empty data.
QVariant CMatchModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  return m_pSource->data(m_pSource->index(SourceRow(index.row())), role);
}

namespace {

// One filter button. The letter after & is both its mnemonic and the key eventFilter matches with
// Alt, so the letters must differ: the first match in the table wins.
struct KindButton {
  PickerKind m_kind;
  const char* m_szText;
  const char* m_szName;
};
constexpr KindButton kKindButtons[] = {{PickerKind::All, "&All", "kindAll"},
                                       {PickerKind::Towns, "&Towns", "kindTowns"},
                                       {PickerKind::Portals, "&Portals", "kindPortals"},
                                       {PickerKind::Lifestones, "&Lifestones", "kindLifestones"},
                                       {PickerKind::Other, "&Other", "kindOther"}};

}  // namespace

// Takes the model and the delegate from the picker, so both must be set before; the delegate is
// shared and stays the picker's. Qt::Popup makes the frame a window that closes on a click
// outside.
CPickerPopup::CPickerPopup(CLocationCombo* combo)
    : QFrame(combo, Qt::Popup), m_pCombo(combo), m_pSearch(new QLineEdit(this)), m_pKinds(new QButtonGroup(this)),
      m_pList(new QListView(this)), m_pMatches(new CMatchModel(combo->PickerModel(), this)) {
  setObjectName("pickerPopup");
  setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  m_pSearch->setObjectName("pickerSearch");
  m_pSearch->setAccessibleName(combo->accessibleName() + " search");
  m_pSearch->setPlaceholderText("Type part of a name or description");
  m_pSearch->setClearButtonEnabled(true);
  column->addWidget(m_pSearch);
  auto* kinds = new QHBoxLayout;
  kinds->setSpacing(2);
  for (const KindButton& k : kKindButtons) {
    auto* button = new QToolButton(this);
    button->setText(k.m_szText);
    button->setObjectName(k.m_szName);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    m_pKinds->addButton(button, static_cast<int>(k.m_kind));
    kinds->addWidget(button);
  }
  kinds->addStretch();
  m_pKinds->button(static_cast<int>(PickerKind::All))->setChecked(true);
  column->addLayout(kinds);
  m_pList->setObjectName("pickerMatches");
  m_pList->setAccessibleName(combo->accessibleName() + " matches");
  m_pList->setModel(m_pMatches);
  m_pList->setItemDelegate(combo->itemDelegate());
  m_pList->setUniformItemSizes(true);
  m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list refuses the focus, so typing goes on in the search field while eventFilter moves the
  // current row.
  m_pList->setFocusPolicy(Qt::NoFocus);
  column->addWidget(m_pList, 1);
  setFocusProxy(m_pSearch);

  connect(m_pSearch, &QLineEdit::textChanged, this, &CPickerPopup::Refilter);
  connect(m_pSearch, &QLineEdit::returnPressed, this, &CPickerPopup::Choose);
  connect(m_pList, &QListView::clicked, this, [this](const QModelIndex& index) {
    m_pList->setCurrentIndex(index);
    Choose();
  });
  // idClicked comes from user clicks only, so the setChecked in SetKind does not call back into
  // it.
  connect(m_pKinds, &QButtonGroup::idClicked, this, [this](int id) { SetKind(static_cast<PickerKind>(id)); });
  m_pSearch->installEventFilter(this);
}

// Places the pop-up under the picker, or above it when there is no room below. The kind filter
// keeps its last setting between openings.
void CPickerPopup::Open(const QString& text) {
  const QRect field(m_pCombo->mapToGlobal(QPoint(0, 0)), m_pCombo->size());
  const int width = std::max({field.width(), m_pCombo->view()->minimumWidth(), 360});
  // Room for 4 to 12 rows: 2 entries give 4, 500 give 12. With a 24-pixel search field and
  // 21-pixel rows, 12 rows make 24 * 2 + 16 + 252 = 316 pixels.
  const int rows = std::min(12, std::max(4, m_pCombo->count()));
  const int height = m_pSearch->sizeHint().height() * 2 + 16 + rows * (std::max(m_pCombo->fontMetrics().height() + 4, 18));
  QRect place(field.left(), field.bottom() + 1, width, height);
  if (const QScreen* screen = m_pCombo->screen()) {
    const QRect room = screen->availableGeometry();
    if (place.bottom() > room.bottom()) place.moveBottom(field.top() - 1);
    if (place.right() > room.right()) place.moveRight(room.right());
    // Left and top are limited last, so that on a screen smaller than the pop-up the corner with
    // the search field stays visible.
    place.moveLeft(std::max(place.left(), room.left()));
    place.moveTop(std::max(place.top(), room.top()));
  }
  setGeometry(place);
  // setText triggers Refilter only when the text changes; the explicit call also covers reopening
  // with the same text after the entries or the selection changed.
  m_pSearch->setText(text);
  Refilter();
  show();
  m_pSearch->setFocus(Qt::PopupFocusReason);
  // Puts the cursor after the text with nothing selected, so the next key adds to the character
  // that opened the pop-up.
  m_pSearch->end(false);
}

void CPickerPopup::SetKind(PickerKind kind) {
  m_kind = kind;
  if (QAbstractButton* button = m_pKinds->button(static_cast<int>(kind))) button->setChecked(true);
  Refilter();
  m_pSearch->setFocus();
}

void CPickerPopup::Refilter() {
  const std::vector<std::size_t> found = m_pCombo->Matches(m_pSearch->text().toStdString(), m_kind);
  std::vector<int> rows(found.begin(), found.end());
  m_pMatches->SetRows(std::move(rows));
  // Without a search the current entry stays in view; with one, the best match is chosen.
  int current = 0;
  // With picker row 7 selected and matches {2, 7, 9}, match row 1 becomes current; when the
  // selection is not among the matches, the first row does.
  if (m_pSearch->text().isEmpty())
    for (int r = 0; r < m_pMatches->rowCount(); ++r)
      if (m_pMatches->SourceRow(r) == m_pCombo->currentIndex()) current = r;
  // Resetting the model has cleared the list's current index, so with no matches it stays invalid
  // and Choose does nothing.
  if (m_pMatches->rowCount() > 0) {
    m_pList->setCurrentIndex(m_pMatches->index(current));
    m_pList->scrollTo(m_pList->currentIndex(), QAbstractItemView::PositionAtCenter);
  }
}

// Hides before ChooseRow, so that handlers of its signals run with the pop-up closed. With no
// match, Enter leaves the pop-up open.
void CPickerPopup::Choose() {
  const QModelIndex current = m_pList->currentIndex();
  if (!current.isValid()) return;
  const int row = m_pMatches->SourceRow(current.row());
  hide();
  m_pCombo->ChooseRow(row);
}

// Sees keys before the search field does, also those the picker passes on. Enter goes on to the
// field, whose returnPressed calls Choose.
bool CPickerPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pSearch && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int rows = m_pMatches->rowCount();
    const int at = m_pList->currentIndex().isValid() ? m_pList->currentIndex().row() : -1;
    // -2 means the key does not move the row. In an empty list Down gives min(-1, 0) = -1, which
    // is swallowed; with 30 rows, Page Down at row 25 gives min(29, 35) = 29.
    int next = -2;
    switch (key->key()) {
      case Qt::Key_Down: next = std::min(rows - 1, at + 1); break;
      case Qt::Key_Up: next = std::max(0, at - 1); break;
      case Qt::Key_PageDown: next = std::min(rows - 1, at + 10); break;
      case Qt::Key_PageUp: next = std::max(0, at - 10); break;
      case Qt::Key_Escape:
        hide();
        m_pCombo->setFocus();
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        return false;
      default: break;
    }
    if (key->modifiers() & Qt::AltModifier) {
      // Alt with a kind's letter switches the filter.
      for (const KindButton& k : kKindButtons)
        if (QKeySequence::mnemonic(QString::fromLatin1(k.m_szText)) == QKeySequence(Qt::ALT | key->key())) {
          SetKind(k.m_kind);
          return true;
        }
    }
    if (next != -2) {
      if (rows > 0 && next >= 0) m_pList->setCurrentIndex(m_pMatches->index(next));
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void CPickerPopup::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (m_pCombo->isVisible()) m_pCombo->update();
}

CLocationCombo::CLocationCombo(QWidget* parent) : QComboBox(parent), m_pModel(new CPickerModel(this)) {
  setModel(m_pModel);
  setItemDelegate(new CPickerDelegate(this));
  // Long lists open as a scrolling list rather than a screen-high menu.
  setStyleSheet("combobox-popup: 0;");
  setMaxVisibleItems(20);
  // Keeps the disabled box in step with changes that send signals; SetSelection blocks them and
  // refreshes the box itself.
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (!isEnabled()) RefreshDisabledEdit();
  });
}

CLocationCombo::~CLocationCombo() = default;

// The pointer is kept here and in the model, so the vector must outlive the picker. Call this
// before Fill, which counts the icon size into the list width.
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
  // A widest text of 180 with 16-pixel icons gives 180 + 16 + 5 + 30 = 231. With 0, Open uses the
  // field's width or 360, whichever is larger.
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
  // Lines from FillTexts hold kNoLocation, so without this test a search for it would find the
  // first of them.
  if (index == kNoLocation) return -1;
  for (int row = 0; row < m_pModel->rowCount(); ++row)
    if (m_pModel->Item(row).m_nIndex == index) return row;
  return -1;
}

QString CLocationCombo::DisplayText() const {
  const int row = currentIndex();
  if (row < 0 || row >= m_pModel->rowCount()) return {};
  const QString text = m_pModel->Item(row).m_szText;
  // «Abc» has 5 characters, so mid(1, 3) gives Abc.
  if (text.startsWith(QChar(0x00AB))) return text.mid(1, text.size() - 2);
  return text;
}

// The function must not be empty, as Matches calls it without a test. A second call replaces the
// function and keeps the pop-up.
void CLocationCombo::SetSearch(SearchFunction search) {
  m_search = std::move(search);
  if (m_pPopup == nullptr) m_pPopup = new CPickerPopup(this);
}

void CLocationCombo::ChooseRow(int row) {
  setCurrentIndex(row);
  // setCurrentIndex sends only the change signal, and only when the row differs; sending activated
  // by hand reports picking the same entry again.
  emit activated(row);
}

void CLocationCombo::showPopup() {
  if (m_pPopup == nullptr) {
    QComboBox::showPopup();
    return;
  }
  m_pPopup->Open(QString());
}

void CLocationCombo::hidePopup() {
  if (m_pPopup != nullptr) m_pPopup->hide();
  QComboBox::hidePopup();
}

void CLocationCombo::keyPressEvent(QKeyEvent* event) {
  if (m_pPopup == nullptr) {
    QComboBox::keyPressEvent(event);
    return;
  }
  if (m_pPopup->isVisible()) {
    // Keys sent to the picker while its search is open belong to the search.
    QCoreApplication::sendEvent(m_pPopup->SearchField(), event);
    return;
  }
  // A typed character opens the search with it: labels with spaces can be
  // typed, and any part of a label finds it, not only its start.
  const QString text = event->text();
  // Enter and Tab carry control characters and fail isPrint. A space passes, and after trimming
  // opens the pop-up with an empty field.
  const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (typed) {
    m_pPopup->Open(text.trimmed());
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void CLocationCombo::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  if (isEnabled()) {
    if (m_pDisabledEdit != nullptr) m_pDisabledEdit->hide();
    return;
  }
  // The box is made at the first disabling, of the picker or of a parent widget, and then kept.
  // Its text is refreshed at each disabling, as the selection may have changed while it was
  // hidden.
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
  // Without a field rectangle from the style, the margins leave 19 pixels free at the right: a 200
  // by 24 picker gets a box of 177 by 16.
  m_pDisabledEdit->setGeometry(field.isValid() ? field : rect().adjusted(4, 4, -19, -4));
}

void CLocationCombo::RefreshDisabledEdit() {
  if (m_pDisabledEdit == nullptr) return;
  m_pDisabledEdit->show();
  m_pDisabledEdit->setText(DisplayText());
  // Shows the start of a text too long for the box instead of its end.
  m_pDisabledEdit->setCursorPosition(0);
}

}  // namespace wayfind::shell
