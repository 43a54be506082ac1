/*
 * A step starts from the whole number in the edit's text, or from the last stepped position when
 * the text is none, and the result goes back as text with a Stepped signal.
 */
#include "shell/window/SpinButton.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace wayfind::shell {

CSpinButton::CSpinButton(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), m_pBuddy(buddy), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this)) {
  m_pUp->setArrowType(Qt::UpArrow);
  m_pDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {m_pUp, m_pDown}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_pUp);
  layout->addWidget(m_pDown);
  connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
  connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

// The ends may come in either order: std::clamp needs the lower one first, so they are sorted, as
// for the 1 and 0 the window sets after a search without routes.
void CSpinButton::SetRange(long long lower, long long upper) {
  m_nLower = lower;
  m_nUpper = upper;
  m_nPosition = std::clamp(m_nPosition, std::min(lower, upper), std::max(lower, upper));
}

void CSpinButton::Step(int direction) {
  long long position = m_nPosition;
  bool ok = false;
  const long long typed = m_pBuddy->text().toLongLong(&ok);
  if (ok) position = typed;
  // Clamped before and after the step: in 1 to 5, a typed 9 counts as 5, so down gives 4.
  position = std::clamp(position, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
  const long long next = std::clamp(position + direction, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
  m_nPosition = next;
  const QString text = QString::number(next);
  if (text == m_pBuddy->text()) return;
  m_pBuddy->setText(text);
  emit Stepped();
}

}  // namespace wayfind::shell
