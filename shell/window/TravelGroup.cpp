#include "shell/window/TravelGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace wayfind::shell {

QString LeftOutText(std::size_t count) {
  return QString("%1 portal%2 left out").arg(QString::number(static_cast<qulonglong>(count)), count == 1 ? "" : "s");
}

CTravelGroup::CTravelGroup(QWidget* parent) : QGroupBox("Travel", parent) {
  setObjectName("groupTravel");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 4, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  m_pMyLevel = new QSpinBox(this);
  m_pMyLevel->setObjectName("myLevel");
  m_pMyLevel->setAccessibleName("My Level");
  m_pMyLevel->setRange(0, kMaxMyLevel);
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
  m_pAvoided->setAutoDefault(false);

  m_pLeftOut = new QLabel(this);
  m_pLeftOut->setObjectName("portalsLeftOut");
  m_pLeftOut->setAccessibleName("Portals left out");

  grid->addWidget(label, 0, 0);
  grid->addWidget(m_pMyLevel, 0, 1);
  grid->addWidget(m_pSkipOther, 1, 0, 1, 2);
  grid->addWidget(m_pAvoided, 2, 0, 1, 2);
  grid->addWidget(m_pLeftOut, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);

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
