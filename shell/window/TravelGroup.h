#pragma once
//! CTravelGroup: the "Travel" group of options, one row under the options.
//! "My Level:" (a spin box; 0, the initial value, reads "Any" and sets no
//! level rule), "Skip Other Restrictions", the "Avoided Portals…" button,
//! the count of portals the rules leave out, shown only while a rule is on
//! ("12 portals left out"), then what a jump weighs: "Jump Cost:" and
//! "Recall Cost:" (typed real numbers, exchanged by the window) and the
//! "Jump Choices" check box.

#include <QGroupBox>
#include <cstddef>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace wayfind::shell {

class CTravelGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit CTravelGroup(QWidget* parent = nullptr);

  int MyLevel() const;
  void SetMyLevel(int level);
  bool SkipOtherRestrictions() const;
  void SetSkipOtherRestrictions(bool skip);
  //! Shows "N portals left out" while `rulesOn`, nothing otherwise.
  void ShowLeftOut(std::size_t count, bool rulesOn);

  QSpinBox* LevelBox() const { return m_pMyLevel; }
  QCheckBox* SkipBox() const { return m_pSkipOther; }
  QPushButton* AvoidedButton() const { return m_pAvoided; }
  QLabel* LeftOutLabel() const { return m_pLeftOut; }
  QLineEdit* JumpCostEdit() const { return m_pJumpCost; }
  QLineEdit* RecallCostEdit() const { return m_pRecallCost; }
  QCheckBox* JumpChoicesBox() const { return m_pJumpChoices; }

 signals:
  //! The level or the skip flag changed by the user or by a setter.
  void RulesChanged();
  void AvoidedPortalsClicked();

 private:
  QSpinBox* m_pMyLevel = nullptr;
  QCheckBox* m_pSkipOther = nullptr;
  QPushButton* m_pAvoided = nullptr;
  QLabel* m_pLeftOut = nullptr;
  QLineEdit* m_pJumpCost = nullptr;
  QLineEdit* m_pRecallCost = nullptr;
  QCheckBox* m_pJumpChoices = nullptr;
};

//! "1 portal left out", "12 portals left out".
QString LeftOutText(std::size_t count);

}  // namespace wayfind::shell
