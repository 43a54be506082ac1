/*
 * Builds one row of travel options and reports changes of the level or the skip flag through one
 * signal. The cost edits and the Jump Choices box are only made here: the window reads and fills
 * them through the accessors. The count label shows what ShowLeftOut is told, as nothing is
 * counted here.
 */
#include "shell/window/TravelGroup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "shell/window/Settings.h"

namespace wayfind::shell {

// Only a count of 1 drops the plural "s": 0 gives "0 portals left out".
QString LeftOutText(std::size_t count) {
  return QString("%1 portal%2 left out").arg(QString::number(static_cast<qulonglong>(count)), count == 1 ? "" : "s");
}

CTravelGroup::CTravelGroup(QWidget* parent) : QGroupBox("Travel", parent) {
  setObjectName("groupTravel");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 4);
  row->setSpacing(8);

  m_pMyLevel = new QSpinBox(this);
  m_pMyLevel->setObjectName("myLevel");
  m_pMyLevel->setAccessibleName("My Level");
  m_pMyLevel->setRange(0, kMaxMyLevel);
  // QSpinBox shows the special text in place of its minimum, so the range has to start at 0 for
  // "Any" to stand for no level.
  m_pMyLevel->setSpecialValueText("Any");
  m_pMyLevel->setToolTip("Leave out the portals whose level limit this level does not meet");
  auto* label = new QLabel("My Level:", this);
  label->setBuddy(m_pMyLevel);

  m_pSkipOther = new QCheckBox("Skip Other Restrictions", this);
  m_pSkipOther->setObjectName("skipOtherRestrictions");
  m_pSkipOther->setAccessibleName("Skip Other Restrictions");
  m_pSkipOther->setToolTip("Leave out the portals with a restriction other than a level (\"Guild members\")");

  m_pAvoided = new QPushButton("Avoided Portals\u2026", this);
  m_pAvoided->setObjectName("avoidedPortals");
  m_pAvoided->setAccessibleName("Avoided Portals");
  // In a dialog a push button is an auto-default one, which Enter may press; this one waits for a
  // click of its own.
  m_pAvoided->setAutoDefault(false);

  m_pLeftOut = new QLabel(this);
  m_pLeftOut->setObjectName("portalsLeftOut");
  m_pLeftOut->setAccessibleName("Portals left out");

  // Makes an edit with its caption and gives back both, as the row adds them later. The width fits
  // the sample number and some room for the frame; it doesn't limit what can be typed.
  const auto makeCost = [this](const char* name, const QString& title, const QString& tip) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setAccessibleName(title);
    edit->setToolTip(tip);
    edit->setMaximumWidth(fontMetrics().horizontalAdvance("000000.0") + 12);
    auto* caption = new QLabel(title + ":", this);
    caption->setBuddy(edit);
    return std::pair{caption, edit};
  };
  const auto [jumpLabel, jumpCost] =
      makeCost("jumpCostEdit", "Jump Cost", "What one portal jump costs you, in map units added to a route's cost");
  const auto [recallLabel, recallCost] =
      makeCost("recallCostEdit", "Recall Cost", "What one recall jump costs you, in map units added to a route's cost");
  m_pJumpCost = jumpCost;
  m_pRecallCost = recallCost;
  m_pJumpChoices = new QCheckBox("Jump Choices", this);
  m_pJumpChoices->setObjectName("jumpChoicesCheck");
  m_pJumpChoices->setAccessibleName("Jump Choices");
  m_pJumpChoices->setToolTip("Find the shortest route for each number of jumps that shortens it");

  m_pMyLevel->setMinimumWidth(fontMetrics().horizontalAdvance("99999") + 40);
  row->addWidget(label);
  row->addWidget(m_pMyLevel);
  row->addSpacing(8);
  row->addWidget(m_pSkipOther);
  row->addSpacing(8);
  row->addWidget(m_pAvoided);
  row->addSpacing(8);
  // The only stretched item of the row: it takes the spare width and so keeps the cost fields at
  // the right end.
  row->addWidget(m_pLeftOut, 1);
  row->addWidget(jumpLabel);
  row->addWidget(m_pJumpCost);
  row->addSpacing(4);
  row->addWidget(recallLabel);
  row->addWidget(m_pRecallCost);
  row->addSpacing(4);
  row->addWidget(m_pJumpChoices);

  // These two signals also come when a setter changes the value, though not when it sets the same
  // value again.
  connect(m_pMyLevel, &QSpinBox::valueChanged, this, &CTravelGroup::RulesChanged);
  connect(m_pSkipOther, &QCheckBox::toggled, this, &CTravelGroup::RulesChanged);
  connect(m_pAvoided, &QPushButton::clicked, this, &CTravelGroup::AvoidedPortalsClicked);
  ShowLeftOut(0, false);
}

int CTravelGroup::MyLevel() const { return m_pMyLevel->value(); }
void CTravelGroup::SetMyLevel(int level) { m_pMyLevel->setValue(level); }
bool CTravelGroup::SkipOtherRestrictions() const { return m_pSkipOther->isChecked(); }
void CTravelGroup::SetSkipOtherRestrictions(bool skip) { m_pSkipOther->setChecked(skip); }

void CTravelGroup::ShowLeftOut(std::size_t count, bool rulesOn) {
  m_pLeftOut->setText(rulesOn ? LeftOutText(count) : QString());
}

}  // namespace wayfind::shell
