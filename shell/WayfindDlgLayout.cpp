// The controls of the main window and where they stand. Groups are placed
// at their template rectangles (dialog units turned into pixels through the
// font's average character width / 4 and height / 8); inside each group a
// grid arranges the controls.

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "shell/Commands.h"
#include "shell/Icons.h"
#include "shell/LocationCombo.h"
#include "shell/ResultModel.h"
#include "shell/SpinButton.h"
#include "shell/WayfindDlg.h"

namespace wayfind::shell {
namespace {

//! Size of the window's body below the toolbar, in dialog units.
constexpr int kBodyWidthDu = 533;
// The lowest group, Results, ends at 219 + 106 = 325, which leaves the same 7 units below it as
// the groups keep at the left edge. A group that grows or moves down needs this height raised too.
constexpr int kBodyHeightDu = 332;

// Turns dialog units into pixels for one font. If the 52 letters measure 364 pixels, the average
// is 7 and a horizontal unit is 1.75 pixels; a font height of 16 makes a vertical unit 2 pixels. A
// width of 105 units then becomes 184 pixels and a height of 63 becomes 126.
class DialogUnits {
 public:
  // The whole alphabet is measured at once and divided in floating point, so the fraction of the
  // average width is kept; rounding it first would shift wide groups by many pixels.
  explicit DialogUnits(const QFontMetrics& fm)
      : m_dfX(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0 / 4.0),
        m_dfY(fm.height() / 8.0) {}
  // Adding 0.5 before the cut rounds to the nearest pixel, which is right only for values that are
  // not negative, as those here are.
  int X(int du) const { return static_cast<int>(du * m_dfX + 0.5); }
  int Y(int du) const { return static_cast<int>(du * m_dfY + 0.5); }
  // Position and size are rounded apart, so a right edge can differ by a pixel from the converted
  // sum. At 1.75 pixels per unit, x 291 and width 235 give 509 + 411 = 920, while X(526) is 921.
  QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }

 private:
  double m_dfX;
  double m_dfY;
};

// Lets one text serve as visible label and accessible name: "Total:" becomes "Total". Only a
// single colon at the very end is dropped.
QString WithoutColon(const QString& label) { return label.endsWith(':') ? label.chopped(1) : label; }

// The id becomes part of the object name, as in "edit1028", so ids must stay unique among the
// edits for a lookup by name to find the right one.
QLineEdit* MakeEdit(QWidget* parent, int id, const QString& label, bool readOnly) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString("edit%1").arg(id));
  edit->setAccessibleName(WithoutColon(label));
  edit->setReadOnly(readOnly);
  return edit;
}

CLocationCombo* MakeCombo(QWidget* parent, int id, const QString& accessibleName) {
  auto* combo = new CLocationCombo(parent);
  combo->setObjectName(QString("combo%1").arg(id));
  combo->setAccessibleName(accessibleName);
  return combo;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(QString("check%1").arg(id));
  check->setAccessibleName(text);
  return check;
}

// The buddy links the label to its field for assistive tools, so the field has to be created
// before its label.
QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// rectDu is a QRect used only to carry four numbers in dialog units; it becomes pixels here. The
// group is placed by geometry, so its parent must have no layout that would move it.
QGroupBox* MakeGroup(QWidget* parent, const QString& title, const DialogUnits& du, QRect rectDu) {
  auto* group = new QGroupBox(title, parent);
  // Removing works on a copy of the title, as remove() changes the string in place. "Nearby/Within
  // Options" gives "groupNearbyWithinOptions".
  group->setObjectName("group" + QString(title).remove(' ').remove('/'));
  group->setGeometry(du.Rect(rectDu.x(), rectDu.y(), rectDu.width(), rectDu.height()));
  return group;
}

// Installs the grid on the group. A widget can hold one layout only, so this is called once per
// group.
QGridLayout* GridOf(QGroupBox* group) {
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(8, 4, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  return grid;
}

//! A number edit with its direction selector beside it.
QWidget* CoordinateCell(QWidget* parent, QLineEdit* edit, CLocationCombo* list) {
  auto* cell = new QWidget(parent);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // Both controls were created as children of the group; they move into the cell, whose row layout
  // places them and which then owns them.
  edit->setParent(cell);
  list->setParent(cell);
  const QFontMetrics fm = cell->fontMetrics();
  // The edit may grow but never gets narrower than a sample coordinate plus 14 pixels. The
  // selector stays fixed, measured by its widest letter, W.
  edit->setMinimumWidth(fm.horizontalAdvance("-888.8") + 14);
  list->setFixedWidth(fm.horizontalAdvance("W") + 40);
  row->addWidget(edit, 1);
  row->addWidget(list, 0);
  return cell;
}

}  // namespace

// Fills the toolbar from kToolbarSlots, so the order of buttons is changed there and not here. It
// must run before CreateControls, which adds the bar to the window's layout.
void CWayfindDlg::CreateToolBar() {
  m_wndToolBar = new QToolBar(this);
  m_wndToolBar->setObjectName("toolbar59392");
  m_wndToolBar->setIconSize(QSize(32, 32));
  m_wndToolBar->setMovable(false);
  m_wndToolBar->setFloatable(false);
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const int id : kToolbarSlots) {
    if (id == kSeparator) {
      m_wndToolBar->addSeparator();
      continue;
    }
    // The part of the command text after the line feed, such as "Nearby"; it serves as both the
    // action's text and its tool tip.
    const QString shortName = QString::fromUtf8(ToolTipText(id));
    QAction* action = m_wndToolBar->addAction(CommandIcon(id), shortName);
    action->setObjectName(QString("action%1").arg(id));
    action->setToolTip(shortName);
    // The lookups through Action() below depend on this entry.
    m_actions[id] = action;
  }
  Action(kCmdToggleLink)->setCheckable(true);
  Action(kCmdFindRoutes)->setShortcut(QKeySequence(Qt::Key_F5));
  Action(kCmdPrint)->setShortcut(QKeySequence::Print);
  // Each action is added to the dialog as well as to the bar, so its shortcut works wherever the
  // focus is in the window and does not depend on the bar being shown.
  for (const auto& [id, action] : m_actions) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }

  connect(Action(kCmdFindRoutes), &QAction::triggered, this, &CWayfindDlg::OnFindRoutes);
  connect(Action(kCmdNearby), &QAction::triggered, this, &CWayfindDlg::OnNearby);
  connect(Action(kCmdWithin), &QAction::triggered, this, &CWayfindDlg::OnWithin);
  connect(Action(kCmdListTowns), &QAction::triggered, this, &CWayfindDlg::OnListTowns);
  connect(Action(kCmdListOutposts), &QAction::triggered, this, &CWayfindDlg::OnListOutposts);
  connect(Action(kCmdListMeetingHalls), &QAction::triggered, this, &CWayfindDlg::OnListMeetingHalls);
  connect(Action(kCmdListLifestones), &QAction::triggered, this, &CWayfindDlg::OnListLifestones);
  connect(Action(kCmdListPortals), &QAction::triggered, this, &CWayfindDlg::OnListPortals);
  // triggered carries the new checked state. This handler takes it; Qt drops the argument for the
  // handlers without a parameter.
  connect(Action(kCmdToggleLink), &QAction::triggered, this, &CWayfindDlg::OnToggleLink);
  connect(Action(kCmdCopy), &QAction::triggered, this, &CWayfindDlg::OnCopy);
  connect(Action(kCmdPrint), &QAction::triggered, this, &CWayfindDlg::OnPrint);
  connect(Action(kCmdExit), &QAction::triggered, this, &CWayfindDlg::OnExit);
  connect(Action(kCmdAbout), &QAction::triggered, this, &CWayfindDlg::OnAbout);
}

// Creates the controls, stores them in the dialog's members and places them in groups at fixed
// rectangles on one body widget. The tab order is set at the end, when every control exists. Call
// it once, after CreateToolBar and after the result model is made.
void CWayfindDlg::CreateControls() {
  const DialogUnits du(fontMetrics());
  auto* body = new QWidget(this);
  body->setObjectName("body");
  // At 1.75 by 2 pixels per unit this is 933 by 664 pixels.
  body->setFixedSize(du.X(kBodyWidthDu), du.Y(kBodyHeightDu));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(m_wndToolBar);
  outer->addWidget(body);
  // The dialog keeps the size its contents ask for and the user cannot resize it, which suits
  // groups that do not move with the window.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  // Known Locations
  {
    // The left column's groups run from x 7 to 112, and the panels start at 119, so a gap of 7
    // units lies between them.
    QGroupBox* group = MakeGroup(body, "Known Locations", du, {7, 7, 105, 63});
    QGridLayout* grid = GridOf(group);
    m_pTotal = MakeEdit(group, 1028, "Total:", true);
    m_pTowns = MakeEdit(group, 1029, "Towns:", true);
    m_pPortals = MakeEdit(group, 1030, "Portals:", true);
    int row = 0;
    for (auto [edit, text] : {std::pair{m_pTotal, "Total:"}, {m_pTowns, "Towns:"}, {m_pPortals, "Portals:"}}) {
      // The row is raised only after the edit is added, so label and edit share one row.
      grid->addWidget(MakeLabel(group, text, edit), row, 0);
      grid->addWidget(edit, row++, 1);
    }
  }
  // Find Route Options
  {
    QGroupBox* group = MakeGroup(body, "Find Route Options", du, {7, 74, 105, 83});
    QGridLayout* grid = GridOf(group);
    m_pQuickSearch = MakeCheck(group, 1065, "Shortest Route Only");
    m_pUseTowns = MakeCheck(group, 1044, "Use Towns");
    m_pUseTiedLifestone = MakeCheck(group, 1072, "Use Tied Lifestone");
    m_pUseTiedPortal = MakeCheck(group, 1073, "Use Tied Portal");
    int row = 0;
    // Each check box spans all three columns, which the cutoff row below needs for label, edit and
    // spin button. After the loop row is 4, the row of the cutoff.
    for (QCheckBox* check : {m_pQuickSearch, m_pUseTowns, m_pUseTiedLifestone, m_pUseTiedPortal})
      grid->addWidget(check, row++, 0, 1, 3);
    m_pCutOff = MakeEdit(group, 1040, "Cutoff Dist:", false);
    // Accepts digits only, so no sign or decimal point can be typed. An empty text also passes and
    // the number of digits has no limit, so code that reads the field must handle both.
    m_pCutOff->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pCutOff));
    m_pCutOffSpin = new CSpinButton(m_pCutOff, group);
    m_pCutOffSpin->setObjectName("spin1041");
    m_pCutOffSpin->setAccessibleName("Cutoff Dist");
    grid->addWidget(MakeLabel(group, "Cutoff Dist:", m_pCutOff), row, 0);
    grid->addWidget(m_pCutOff, row, 1);
    grid->addWidget(m_pCutOffSpin, row, 2);
    grid->setColumnStretch(1, 1);
  }
  // Nearby/Within Options
  {
    QGroupBox* group = MakeGroup(body, "Nearby/Within Options", du, {7, 161, 105, 54});
    QGridLayout* grid = GridOf(group);
    m_pShowTowns = MakeCheck(group, 1057, "Towns");
    m_pShowLifestones = MakeCheck(group, 1059, "Lifestones");
    m_pShowPortals = MakeCheck(group, 1058, "Portals");
    m_pShowPortalExits = MakeCheck(group, 1071, "Portal Exits");
    m_pShowRest = MakeCheck(group, 1060, "Rest");
    grid->addWidget(m_pShowTowns, 0, 0);
    grid->addWidget(m_pShowLifestones, 0, 1);
    grid->addWidget(m_pShowPortals, 1, 0);
    grid->addWidget(m_pShowPortalExits, 1, 1);
    grid->addWidget(m_pShowRest, 2, 0);
  }
  // Source and Destination
  const auto makePanel = [&](PanelControls& c, const QString& title, QRect rectDu, int firstRadio,
                             std::array<int, 14> ids) {
    // Builds what both panels share and fills the given PanelControls. It returns the grid because
    // the callers finish the last row differently.
    QGroupBox* group = MakeGroup(body, title, du, rectDu);
    QGridLayout* grid = GridOf(group);
    c.m_pLocationMode = new QRadioButton("Location", group);
    c.m_pCoordinatesMode = new QRadioButton("Coordinates", group);
    // Each panel uses two numbers in a row: Source has 1000 and 1001, so Destination starts at
    // 1002.
    c.m_pLocationMode->setObjectName(QString("radio%1").arg(firstRadio));
    c.m_pCoordinatesMode->setObjectName(QString("radio%1").arg(firstRadio + 1));
    // Both panels show the same words, so the panel's title goes in front to tell their controls
    // apart for assistive tools.
    c.m_pLocationMode->setAccessibleName(title + " Location");
    c.m_pCoordinatesMode->setAccessibleName(title + " Coordinates");
    // Makes the two modes exclude each other and numbers them 0 for Location and 1 for
    // Coordinates. Neither is checked here.
    auto* modes = new QButtonGroup(group);
    modes->addButton(c.m_pLocationMode, 0);
    modes->addButton(c.m_pCoordinatesMode, 1);
    // The ids are taken by position, and their numbers do not simply rise: in Source, the latitude
    // is 1006, its direction 1008, the longitude 1007 and its direction 1009. Twelve entries are
    // given and read; the last two of the array stay zero.
    c.m_pPicker = MakeCombo(group, ids[0], title + " Name");
    c.m_pLat = MakeEdit(group, ids[1], title + " Src Lat:", true);
    c.m_pLatDir = MakeCombo(group, ids[2], title + " Src Lat direction");
    c.m_pLon = MakeEdit(group, ids[3], title + " Lon:", true);
    c.m_pLonDir = MakeCombo(group, ids[4], title + " Lon direction");
    c.m_pRestrictions = MakeEdit(group, ids[5], title + " Restrictions:", true);
    c.m_pTown = MakeEdit(group, ids[6], title + " Town:", true);
    c.m_pExitLat = MakeEdit(group, ids[7], title + " Dest Lat:", true);
    c.m_pExitLatDir = MakeCombo(group, ids[8], title + " Dest Lat direction");
    // Named "exit Lon" because both longitudes carry the visible label "Lon:".
    c.m_pExitLon = MakeEdit(group, ids[9], title + " exit Lon:", true);
    c.m_pExitLonDir = MakeCombo(group, ids[10], title + " exit Lon direction");
    c.m_pDescription = MakeEdit(group, ids[11], title + " Description:", true);
    for (CLocationCombo* list : {c.m_pLatDir, c.m_pExitLatDir}) list->FillTexts({"N", "S"});
    for (CLocationCombo* list : {c.m_pLonDir, c.m_pExitLonDir}) list->FillTexts({"E", "W"});

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(c.m_pLocationMode);
    modeRow->addWidget(c.m_pCoordinatesMode);
    modeRow->addStretch();
    // The grid has eight columns: 0 to 3 hold the two coordinates with their labels, 4 the labels
    // on the right, and 5 to 7 the wide fields.
    grid->addLayout(modeRow, 0, 0, 1, 4);
    grid->addWidget(MakeLabel(group, "Name:", c.m_pPicker), 0, 4);
    grid->addWidget(c.m_pPicker, 0, 5, 1, 3);
    grid->addWidget(MakeLabel(group, "Src Lat:", c.m_pLat), 1, 0);
    grid->addWidget(CoordinateCell(group, c.m_pLat, c.m_pLatDir), 1, 1);
    grid->addWidget(MakeLabel(group, "Lon:", c.m_pLon), 1, 2);
    grid->addWidget(CoordinateCell(group, c.m_pLon, c.m_pLonDir), 1, 3);
    grid->addWidget(MakeLabel(group, "Restrictions:", c.m_pRestrictions), 1, 4);
    grid->addWidget(c.m_pRestrictions, 1, 5, 1, 3);
    grid->addWidget(MakeLabel(group, "Dest Lat:", c.m_pExitLat), 2, 0);
    grid->addWidget(CoordinateCell(group, c.m_pExitLat, c.m_pExitLatDir), 2, 1);
    grid->addWidget(MakeLabel(group, "Lon:", c.m_pExitLon), 2, 2);
    grid->addWidget(CoordinateCell(group, c.m_pExitLon, c.m_pExitLonDir), 2, 3);
    grid->addWidget(MakeLabel(group, "Town:", c.m_pTown), 2, 4);
    grid->addWidget(c.m_pTown, 2, 5, 1, 3);
    // Only the label is placed here; the caller adds the description field, which fills the row in
    // Source but shares it in Destination.
    grid->addWidget(MakeLabel(group, "Description:", c.m_pDescription), 3, 0);
    return std::pair{group, grid};
  };
  {
    auto [group, grid] = makePanel(m_src, "Source", {119, 7, 407, 82}, 1000,
                                   {1004, 1006, 1008, 1007, 1009, 1024, 1025, 1010, 1012, 1011, 1013, 1014});
    grid->addWidget(m_src.m_pDescription, 3, 1, 1, 7);
    grid->setColumnStretch(5, 1);
  }
  {
    // Starts at y 93, 4 units below the end of the Source panel at 7 + 82 = 89.
    auto [group, grid] = makePanel(m_dst, "Destination", {119, 93, 407, 82}, 1002,
                                   {1005, 1015, 1017, 1016, 1018, 1026, 1027, 1019, 1021, 1020, 1022, 1023});
    m_pDistFromSource = MakeEdit(group, 1061, "Distance from Source:", true);
    m_pHeading = MakeEdit(group, 1070, "Heading:", true);
    // A row of its own, so that its widths do not depend on the grid's columns. By the stretch
    // factors, the description gets three parts of the spare width, and distance and heading one
    // each.
    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(6);
    lastRow->addWidget(m_dst.m_pDescription, 3);
    lastRow->addSpacing(6);
    lastRow->addWidget(MakeLabel(group, "Distance from Source:", m_pDistFromSource));
    lastRow->addWidget(m_pDistFromSource, 1);
    lastRow->addWidget(MakeLabel(group, "Heading:", m_pHeading));
    lastRow->addWidget(m_pHeading, 1);
    grid->addLayout(lastRow, 3, 1, 1, 7);
    grid->setColumnStretch(5, 1);
  }
  // Tied Lifestone and Tied Portal
  {
    // Both tied groups end at y 215, level with the Nearby/Within group on the left, and Results
    // follows at 219 across the full width.
    QGroupBox* group = MakeGroup(body, "Tied Lifestone", du, {120, 179, 164, 36});
    m_pTiedLifestone = MakeCombo(group, 1076, "Tied Lifestone");
    GridOf(group)->addWidget(m_pTiedLifestone, 0, 0);
  }
  {
    QGroupBox* group = MakeGroup(body, "Tied Portal", du, {291, 179, 235, 36});
    m_pTiedPortal = MakeCombo(group, 1077, "Tied Portal");
    GridOf(group)->addWidget(m_pTiedPortal, 0, 0);
  }
  // Results
  {
    // This group gets no grid of its own: the table and the strip beside it are placed by
    // geometry.
    QGroupBox* group = MakeGroup(body, "Results", du, {7, 219, 519, 106});
    m_pRouteNumber = MakeEdit(group, 1038, "Route number", false);
    m_pRouteNumber->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pRouteNumber));
    m_pRouteSpin = new CSpinButton(m_pRouteNumber, group);
    m_pRouteSpin->setObjectName("spin1039");
    m_pRouteSpin->setAccessibleName("Route number");
    m_pRouteCount = MakeEdit(group, 1037, "Number of routes", true);
    m_pOrigDistance = MakeEdit(group, 1032, "Orig. Distance:", true);
    m_pRouteDistance = MakeEdit(group, 1033, "Route Distance:", true);
    m_pSavings = MakeEdit(group, 1034, "Savings:", true);

    m_pResults = new QTableView(group);
    m_pResults->setObjectName("list1035");
    m_pResults->setAccessibleName("Results");
    // The view does not take ownership of the model, which belongs to the dialog.
    m_pResults->setModel(m_resultModel);
    m_pResults->setShowGrid(false);
    m_pResults->setWordWrap(false);
    m_pResults->setIconSize(QSize(16, 16));
    m_pResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pResults->verticalHeader()->hide();
    m_pResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are at least 18 pixels high so that the 16 pixel icons fit: a font height of 12 gives
    // 18, and one of 16 gives 20.
    m_pResults->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, 18));
    m_pResults->horizontalHeader()->setSectionsClickable(false);
    m_pResults->horizontalHeader()->setHighlightSections(false);
    // With no stretching and a minimum size of 0, columns keep exactly the widths they are given,
    // even down to nothing.
    m_pResults->horizontalHeader()->setStretchLastSection(false);
    m_pResults->horizontalHeader()->setMinimumSectionSize(0);
    m_pResults->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list's own rectangle, relative to the group.
    m_pResults->setGeometry(du.X(119 - 7), du.Y(231 - 219), du.X(400), du.Y(88));
    // Bound to the table alone, so the copy key exports the results only while the table has the
    // focus, and in an edit it still copies the selected text.
    auto* copy = new QShortcut(QKeySequence::Copy, m_pResults, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &CWayfindDlg::OnCopy);

    auto* left = new QWidget(group);
    // The strip runs from x 3 to 109, 3 units short of the table at 112, and from y 10 to 102
    // inside a group 106 units high.
    left->setGeometry(du.X(3), du.Y(10), du.X(119 - 7 - 6), du.Y(106 - 14));
    auto* grid = new QGridLayout(left);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    auto* selector = new QHBoxLayout;
    selector->setSpacing(2);
    // These were created as children of the group and move to the strip, whose layout can only
    // manage widgets inside it.
    m_pRouteNumber->setParent(left);
    m_pRouteSpin->setParent(left);
    m_pRouteCount->setParent(left);
    selector->addWidget(m_pRouteNumber, 1);
    selector->addWidget(m_pRouteSpin);
    selector->addSpacing(4);
    selector->addWidget(new QLabel("of", left));
    selector->addSpacing(4);
    selector->addWidget(m_pRouteCount, 1);
    grid->addLayout(selector, 0, 0, 1, 2);
    int row = 1;
    for (auto [edit, text] : {std::pair{m_pOrigDistance, "Orig. Distance:"},
                              {m_pRouteDistance, "Route Distance:"},
                              {m_pSavings, "Savings:"}}) {
      edit->setParent(left);
      grid->addWidget(MakeLabel(left, text, edit), row, 0);
      grid->addWidget(edit, row++, 1);
    }
    // The empty row 4 takes the spare height, which keeps the rows above it together at the top.
    grid->setRowStretch(row, 1);
  }

  // Tab order follows the groups as they are read: the left column, the two
  // panels, the tied pickers, the results.
  QWidget* previous = nullptr;
  for (QWidget* w :
       std::initializer_list<QWidget*>{m_pTotal, m_pTowns, m_pPortals, m_pQuickSearch, m_pUseTowns,
                                       m_pUseTiedLifestone, m_pUseTiedPortal, m_pCutOff, m_pShowTowns,
                                       m_pShowLifestones, m_pShowPortals, m_pShowPortalExits, m_pShowRest}) {
    // The first control has nothing before it. previous carries on through the next two loops, so
    // the three lists form one unbroken chain.
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
  // The order differs from that of creation: the exit coordinates come before the town, as they
  // stand from left to right in the panel's third row.
  for (PanelControls* c : {&m_src, &m_dst}) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             c->m_pLocationMode, c->m_pCoordinatesMode, c->m_pPicker, c->m_pLat, c->m_pLatDir, c->m_pLon,
             c->m_pLonDir, c->m_pRestrictions, c->m_pExitLat, c->m_pExitLatDir, c->m_pExitLon,
             c->m_pExitLonDir, c->m_pTown, c->m_pDescription}) {
      setTabOrder(previous, w);
      previous = w;
    }
  }
  // A control added to the window needs a place in one of these lists, or its tab position follows
  // from when it was created.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pDistFromSource, m_pHeading, m_pTiedLifestone, m_pTiedPortal,
                                                     m_pRouteNumber, m_pRouteCount, m_pOrigDistance,
                                                     m_pRouteDistance, m_pSavings, m_pResults}) {
    setTabOrder(previous, w);
    previous = w;
  }
}

}  // namespace wayfind::shell
