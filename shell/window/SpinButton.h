#pragma once
//! An up/down button pair attached to an edit: each step writes the new
//! position into the edit as plain decimal digits and stops at the ends of
//! the range. The position is read back from the edit's text before a step.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace wayfind::shell {

class CSpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit CSpinButton(QLineEdit* buddy, QWidget* parent = nullptr);

  void SetRange(long long lower, long long upper);
  long long Lower() const { return m_nLower; }
  long long Upper() const { return m_nUpper; }
  //! One step up (+1) or down (-1), as a click on an arrow does.
  void Step(int direction);

 signals:
  //! After a step has written the edit (the edit's own textEdited is not sent).
  void Stepped();

 private:
  QLineEdit* m_pBuddy;
  QToolButton* m_pUp;
  QToolButton* m_pDown;
  long long m_nLower = 0;
  long long m_nUpper = 100;
  long long m_nPosition = 0;
};

}  // namespace wayfind::shell
