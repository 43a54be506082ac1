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
#include <QDockWidget>
#include <QMainWindow>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/window/Commands.h"
#include "shell/window/Icons.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/ResultModel.h"
#include "shell/window/SpinButton.h"
#include "shell/window/WayfindDlg.h"
#include "shell/window/TravelGroup.h"

namespace wayfind::shell {
namespace {

//! Size of the window's body below the toolbar, in dialog units.
constexpr int kBodyWidthDu = 533;
// The results start at 251 and are 106 high, so they end at 357 and leave 7 units below. Across,
// they end at 7 + 519 = 526, which leaves 7 of the 533.
constexpr int kBodyHeightDu = 364;
//! The "Travel" row between the option groups and the results.
constexpr int kTravelTopDu = 219;
constexpr int kTravelHeightDu = 28;
// 219 + 28 + 4 = 251. The option groups end at 161 + 54 = 215, so the Travel row has 4 units free
// above and below it.
constexpr int kResultsTopDu = kTravelTopDu + kTravelHeightDu + 4;

// Turns template units into pixels for one font. CreateControls makes one from the dialog's font
// and uses it throughout, so that groups, margins and the list keep their proportions to each
// other.
class DialogUnits {
 public:
  // The width is averaged over the 52 letters, and a unit is a quarter of it; a unit of height is
  // an eighth of the font height. If the letters take 364 pixels, the average is 7 and one unit is
  // 1.75 pixels wide.
  explicit DialogUnits(const QFontMetrics& fm)
      : m_dfX(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0 / 4.0),
        m_dfY(fm.height() / 8.0) {}
  // Adding 0.5 before the cut rounds to the nearest pixel, which holds for values of 0 and up. At
  // 1.75 pixels a unit, 7 units are 12.25 and become 12, and 105 units are 183.75 and become 184.
  int X(int du) const { return static_cast<int>(du * m_dfX + 0.5); }
  int Y(int du) const { return static_cast<int>(du * m_dfY + 0.5); }
  // Position and size are rounded separately, so an edge can be a pixel off the rounded sum. At
  // 1.75 pixels a unit, x = 2 with w = 2 ends at 4 + 4 = 8, while X(4) is 7.
  QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }

 private:
  double m_dfX;
  double m_dfY;
};

// Takes off one closing colon, so that "Total:" on screen becomes the accessible name "Total"; a
// label without a colon comes back unchanged.
QString WithoutColon(const QString& label) { return label.endsWith(':') ? label.chopped(1) : label; }

// The label is used for the accessible name alone; the visible label is made separately by
// MakeLabel. A field made read-only here also loses its Tab stop, so code that later opens it for
// typing has to set the focus policy as well as the read-only flag.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& label, bool readOnly) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(WithoutColon(label));
  edit->setReadOnly(readOnly);
  // Tab passes over what cannot be typed into; a click or a screen reader still reaches it.
  if (readOnly) edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

CLocationCombo* MakeCombo(QWidget* parent, const QString& name, const QString& accessibleName) {
  auto* combo = new CLocationCombo(parent);
  combo->setObjectName(name);
  combo->setAccessibleName(accessibleName);
  return combo;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& text) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  check->setAccessibleName(text);
  return check;
}

// The buddy ties the label to its field for assistive tools, so the field has to be created before
// its label.
QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// The rectangle is given in dialog units and becomes a fixed place in the parent, which has no
// layout to move it. The object name comes from the title without spaces and slashes:
// "Nearby/Within Options" gives "groupNearbyWithinOptions", so a new title also changes the name
// the group is found by. The title is copied first because remove() works in place.
QGroupBox* MakeGroup(QWidget* parent, const QString& title, const DialogUnits& du, QRect rectDu) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName("group" + QString(title).remove(' ').remove('/'));
  group->setGeometry(du.Rect(rectDu.x(), rectDu.y(), rectDu.width(), rectDu.height()));
  return group;
}

// Call it once for each group: a widget holds one layout, and Qt refuses to install a second.
QGridLayout* GridOf(QGroupBox* group) {
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(8, 4, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  return grid;
}

//! A number edit with its direction selector beside it.
QWidget* CoordinateCell(QWidget* parent, QLineEdit* edit, CLocationCombo* list) {
  // The edit and the list arrive as children of the group and move into the cell, which the caller
  // then puts into its grid as one widget.
  auto* cell = new QWidget(parent);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  edit->setParent(cell);
  list->setParent(cell);
  const QFontMetrics fm = cell->fontMetrics();
  // The sample text gives the least width at which a signed number with three digits and a decimal
  // stays readable; the edit also takes the stretch of the row, while the list keeps its width.
  edit->setMinimumWidth(fm.horizontalAdvance("-888.8") + 14);
  // Measured on one letter for both kinds of list, so the N/S and E/W selectors come out equally
  // wide.
  list->setFixedWidth(fm.horizontalAdvance("W") + 40);
  row->addWidget(edit, 1);
  row->addWidget(list, 0);
  return cell;
}

}  // namespace

// Has to run before CreateControls, which puts this toolbar at the top of the window's layout. The
// order of the command table is the order of the buttons.
void CWayfindDlg::CreateToolBar() {
  m_wndToolBar = new QToolBar(this);
  m_wndToolBar->setObjectName("toolbar");
  m_wndToolBar->setIconSize(QSize(32, 32));
  m_wndToolBar->setMovable(false);
  m_wndToolBar->setFloatable(false);
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolbarCommand& command : ToolbarCommands()) {
    if (command.m_nId == kSeparator) {
      m_wndToolBar->addSeparator();
      continue;
    }
    // The tip text serves as the action's text too, so an icon-only button and a menu entry show
    // the same words.
    const QString shortName = QString::fromUtf8(ToolTipText(command.m_nId));
    auto* action = new QAction(CommandIcon(command.m_nId), shortName, this);
    action->setObjectName(command.m_szName);
    action->setCheckable(command.m_bCheckable);
    // A key of the command's own wins over a standard key; a command with neither gets no
    // shortcut.
    if (command.m_nKey != 0)
      action->setShortcut(QKeySequence(command.m_nKey));
    else if (command.m_standardKey != QKeySequence::UnknownKey)
      action->setShortcut(command.m_standardKey);
    // triggered is sent when the user acts, not by setChecked, so code can set a checkable
    // command's state without running its handler.
    connect(action, &QAction::triggered, this, command.m_pHandler);
    m_actions[command.m_nId] = action;
    // No anchor is named, and the default kSeparator has no entry in m_actions because separator
    // rows are skipped above. The button therefore goes to the end, which keeps the table's order.
    AddToolbarAction(action);
  }
}

// The toolbar can only insert before an action, so the place after the anchor is found as the
// place before its right-hand neighbour. Needs the toolbar to exist.
void CWayfindDlg::AddToolbarAction(QAction* action, int afterCommand, std::optional<WindowMenu> menu) {
  AddMenuAction(action, afterCommand, menu);
  QAction* before = nullptr;
  if (QAction* anchor = Action(afterCommand)) {
    const QList<QAction*> actions = m_wndToolBar->actions();
    const qsizetype at = actions.indexOf(anchor);
    // With buttons A, B, C, the anchor A gives B, so the new button lands between them. The anchor
    // C has no neighbour, and an anchor that is not on the toolbar gives -1; both leave null.
    if (at >= 0 && at + 1 < actions.size()) before = actions[at + 1];
  }
  // A null `before` appends at the end.
  m_wndToolBar->insertAction(before, action);
  // Its shortcut works wherever the focus is in the window.
  action->setShortcutContext(Qt::WindowShortcut);
  // The dialog holds the action as well as the toolbar, so its key does not depend on the toolbar
  // being visible.
  addAction(action);
}

// The dock host is made in CreateControls, so this and the two methods below can be called only
// after it has run. The host becomes the panel's parent.
void CWayfindDlg::DockSidePanel(QDockWidget* panel, Qt::DockWidgetArea side) {
  m_pDockHost->addDockWidget(side, panel);
}

// Gives Qt::NoDockWidgetArea for a panel that was not docked here.
Qt::DockWidgetArea CWayfindDlg::SidePanelArea(QDockWidget* panel) const { return m_pDockHost->dockWidgetArea(panel); }

// The width is a wish: Qt keeps within the size limits of the panel and of the body, which gives
// or takes the difference.
void CWayfindDlg::SetSidePanelWidth(QDockWidget* panel, int width) {
  m_pDockHost->resizeDocks({panel}, {width}, Qt::Horizontal);
}

// Builds the controls once, at start-up. The toolbar, the swap action and the result model are
// used here and must exist before. Creation, geometry and tab order are set here; the groups stand
// at fixed rectangles in the body, so a change to one height means moving the groups below it and
// checking the body's size.
void CWayfindDlg::CreateControls() {
  const DialogUnits du(fontMetrics());
  // The controls stand at their places in the body, which is at least as
  // large as they need; the result list takes what the window has beyond
  // that. The body is the centre of a dock host, so that side panels (the
  // map) dock beside it instead of covering it.
  m_pDockHost = new QMainWindow(this);
  m_pDockHost->setWindowFlags(Qt::Widget);  // a part of the window, not a window of its own
  m_pDockHost->setObjectName("dockHost");
  m_pDockHost->setDockNestingEnabled(false);
  auto* body = new QWidget(m_pDockHost);
  body->setObjectName("body");
  body->setMinimumSize(du.X(kBodyWidthDu), du.Y(kBodyHeightDu));
  // The body has no layout, so nothing moves its groups when it grows; through the filter the
  // dialog's eventFilter hears of the change of size.
  body->installEventFilter(this);
  m_pBody = body;
  m_pDockHost->setCentralWidget(body);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(m_wndToolBar);
  // The stretch of 1 gives the dock host the height left over by the toolbar and the status line.
  outer->addWidget(m_pDockHost, 1);
  // What happened to the locations file, such as a reload.
  m_pStatus = new QLabel(this);
  m_pStatus->setObjectName("statusLine");
  m_pStatus->setAccessibleName("Status");
  m_pStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The 7 units on the left line the text up with the left edge of the groups.
  m_pStatus->setContentsMargins(du.X(7), 0, du.X(7), du.Y(3));
  outer->addWidget(m_pStatus);
  // A hidden widget takes no room in the layout, so the line costs no height until there is
  // something to say.
  m_pStatus->hide();

  // Known Locations
  {
    QGroupBox* group = MakeGroup(body, "Known Locations", du, {7, 7, 105, 57});
    QGridLayout* grid = GridOf(group);
    m_pTotal = MakeEdit(group, "totalCount", "Total:", true);
    m_pTowns = MakeEdit(group, "townCount", "Towns:", true);
    m_pPortals = MakeEdit(group, "portalCount", "Portals:", true);
    int row = 0;
    // The first entry spells out std::pair, which fixes the type of the list; the others can then
    // be plain braces.
    for (auto [edit, text] : {std::pair{m_pTotal, "Total:"}, {m_pTowns, "Towns:"}, {m_pPortals, "Portals:"}}) {
      grid->addWidget(MakeLabel(group, text, edit), row, 0);
      grid->addWidget(edit, row++, 1);
    }
  }
  // Find Route Options
  {
    QGroupBox* group = MakeGroup(body, "Find Route Options", du, {7, 68, 105, 89});
    QGridLayout* grid = GridOf(group);
    m_pQuickSearch = MakeCheck(group, "quickSearchCheck", "Shortest Route Only");
    m_pUseTowns = MakeCheck(group, "useTownsCheck", "Use Towns");
    m_pUseTiedLifestone = MakeCheck(group, "useTiedLifestoneCheck", "Use Tied Lifestone");
    m_pUseTiedPortal = MakeCheck(group, "useTiedPortalCheck", "Use Tied Portal");
    m_pQuickSearch->setToolTip("Find only the shortest route instead of every route within the cutoff");
    m_pUseTowns->setToolTip("Let routes walk through towns as well as portals");
    m_pUseTiedLifestone->setToolTip("Let routes use Lifestone Recall to the tied lifestone below");
    m_pUseTiedPortal->setToolTip("Let routes use Portal Recall to the exit of the tied portal below");
    int row = 0;
    // The checks span three columns because the cutoff row below needs three: label, edit and spin
    // button.
    for (QCheckBox* check : {m_pQuickSearch, m_pUseTowns, m_pUseTiedLifestone, m_pUseTiedPortal})
      grid->addWidget(check, row++, 0, 1, 3);
    m_pCutOff = MakeEdit(group, "cutoffEdit", "Cutoff Dist:", false);
    // The pattern lets digits through but also accepts an empty field, and it sets no upper bound.
    // Code that reads the number has to expect both a blank and a value too large for its type.
    m_pCutOff->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pCutOff));
    m_pCutOffSpin = new CSpinButton(m_pCutOff, group);
    m_pCutOffSpin->setObjectName("cutoffSpin");
    m_pCutOffSpin->setAccessibleName("Cutoff Dist");
    m_pCutOff->setToolTip("The longest route, in map units, that Find Routes and Within look at");
    m_pCutOffSpin->setToolTip(m_pCutOff->toolTip());
    grid->addWidget(MakeLabel(group, "Cutoff Dist:", m_pCutOff), row, 0);
    grid->addWidget(m_pCutOff, row, 1);
    grid->addWidget(m_pCutOffSpin, row++, 2);
    m_pMaxRoutes = new QSpinBox(group);
    m_pMaxRoutes->setObjectName("maxRoutesSpin");
    m_pMaxRoutes->setAccessibleName("Keep at most");
    m_pMaxRoutes->setRange(0, kMaxKeptRoutes);
    // Qt shows this text at the lowest value of the range, so it stands for 0 as long as the range
    // starts at 0.
    m_pMaxRoutes->setSpecialValueText("No limit");
    m_pMaxRoutes->setToolTip(
        "Keep only this many of the shortest routes; No limit keeps every route the memory allows");
    grid->addWidget(MakeLabel(group, "Keep at most:", m_pMaxRoutes), row, 0);
    grid->addWidget(m_pMaxRoutes, row, 1, 1, 2);
    // The spin box takes the width beside its label, not the width of its
    // largest number; the rows stand closer so that six fit the group.
    m_pMaxRoutes->setMinimumWidth(m_pMaxRoutes->fontMetrics().horizontalAdvance("No limit") + 28);
    m_pMaxRoutes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    grid->setVerticalSpacing(1);
    // The middle column takes the spare width, so the cutoff edit grows and its spin button stays
    // at the right edge.
    grid->setColumnStretch(1, 1);
  }
  // Nearby/Within Options
  {
    QGroupBox* group = MakeGroup(body, "Nearby/Within Options", du, {7, 161, 105, 54});
    QGridLayout* grid = GridOf(group);
    m_pShowTowns = MakeCheck(group, "showTownsCheck", "Towns");
    m_pShowLifestones = MakeCheck(group, "showLifestonesCheck", "Lifestones");
    m_pShowPortals = MakeCheck(group, "showPortalsCheck", "Portals");
    m_pShowPortalExits = MakeCheck(group, "showPortalExitsCheck", "Portal Exits");
    m_pShowRest = MakeCheck(group, "showRestCheck", "Rest");
    m_pShowTowns->setToolTip("Nearby and Within list towns and outposts");
    m_pShowLifestones->setToolTip("Nearby and Within list lifestones");
    m_pShowPortals->setToolTip("Nearby and Within list portals where they stand");
    m_pShowPortalExits->setToolTip("Nearby and Within list portals by where they lead");
    m_pShowRest->setToolTip("Nearby and Within list every other kind of location");
    grid->addWidget(m_pShowTowns, 0, 0);
    grid->addWidget(m_pShowLifestones, 0, 1);
    grid->addWidget(m_pShowPortals, 1, 0);
    grid->addWidget(m_pShowPortalExits, 1, 1);
    grid->addWidget(m_pShowRest, 2, 0);
  }
  // Source and Destination: `role` ("source", "destination") begins the
  // object name of every control of the panel.
  const auto makePanel = [&](PanelControls& c, const QString& title, const QString& role, QRect rectDu) {
    QGroupBox* group = MakeGroup(body, title, du, rectDu);
    QGridLayout* grid = GridOf(group);
    c.m_pLocationMode = new QRadioButton("Location", group);
    c.m_pCoordinatesMode = new QRadioButton("Coordinates", group);
    c.m_pLocationMode->setObjectName(role + "LocationMode");
    c.m_pCoordinatesMode->setObjectName(role + "CoordinatesMode");
    c.m_pLocationMode->setAccessibleName(title + " Location");
    c.m_pLocationMode->setToolTip("Choose a known location by its name");
    c.m_pCoordinatesMode->setToolTip("Type coordinates, or paste a pair such as 40.1S, 20.2W");
    c.m_pCoordinatesMode->setAccessibleName(title + " Coordinates");
    // The button group makes the two modes exclude each other and gives them the ids 0 for
    // Location and 1 for Coordinates.
    auto* modes = new QButtonGroup(group);
    modes->addButton(c.m_pLocationMode, 0);
    modes->addButton(c.m_pCoordinatesMode, 1);
    c.m_pPicker = MakeCombo(group, role + "Picker", title + " Name");
    // Both coordinate fields start as read-only displays without a Tab stop, although Coordinates
    // mode has them typed into; see MakeEdit for what opening them takes.
    c.m_pLat = MakeEdit(group, role + "Lat", title + " Src Lat:", true);
    c.m_pLatDir = MakeCombo(group, role + "LatDir", title + " Src Lat direction");
    // The panel title goes into each accessible name because both panels carry the same labels.
    // Each panel also has two fields labelled "Lon:", so the lower one is called "exit Lon" to
    // tell them apart.
    c.m_pLon = MakeEdit(group, role + "Lon", title + " Lon:", true);
    c.m_pLonDir = MakeCombo(group, role + "LonDir", title + " Lon direction");
    c.m_pRestrictions = MakeEdit(group, role + "Restrictions", title + " Restrictions:", true);
    c.m_pTown = MakeEdit(group, role + "Town", title + " Town:", true);
    c.m_pExitLat = MakeEdit(group, role + "ExitLat", title + " Dest Lat:", true);
    c.m_pExitLatDir = MakeCombo(group, role + "ExitLatDir", title + " Dest Lat direction");
    c.m_pExitLon = MakeEdit(group, role + "ExitLon", title + " exit Lon:", true);
    c.m_pExitLonDir = MakeCombo(group, role + "ExitLonDir", title + " exit Lon direction");
    c.m_pDescription = MakeEdit(group, role + "Description", title + " Description:", true);
    // The order fixes the item positions: N and E are at 0, S and W at 1.
    for (CLocationCombo* list : {c.m_pLatDir, c.m_pExitLatDir}) list->FillTexts({"N", "S"});
    for (CLocationCombo* list : {c.m_pLonDir, c.m_pExitLonDir}) list->FillTexts({"E", "W"});

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(c.m_pLocationMode);
    modeRow->addWidget(c.m_pCoordinatesMode);
    modeRow->addStretch();
    // The grid has eight columns: 0 to 3 hold the mode buttons and the coordinates, 4 the labels
    // of the right half, and 5 to 7 its fields.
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
    grid->addWidget(MakeLabel(group, "Description:", c.m_pDescription), 3, 0);
    // Row 3 is left open after its label, since the two panels fill it differently: the source
    // gives columns 1 to 7 to the description, the destination shares them with the distance and
    // the heading.
    return std::pair{group, grid};
  };
  {
    auto [group, grid] = makePanel(m_src, "Source", "source", {119, 7, 407, 82});
    grid->addWidget(m_src.m_pDescription, 3, 1, 1, 7);
    // Column 5 begins the picker, the restrictions and the town, so these take the spare width and
    // the coordinates stay compact.
    grid->setColumnStretch(5, 1);
  }
  {
    auto [group, grid] = makePanel(m_dst, "Destination", "destination", {119, 93, 407, 82});
    // The swap button stands in the destination's first row, just under the source.
    auto* swap = new QToolButton(group);
    swap->setObjectName("swapButton");
    // The button takes over the action's text, icon and tip, so its own text has to be set after
    // this call.
    swap->setDefaultAction(m_pSwapAction);
    swap->setText(QString::fromUtf8("\u21C5 Swap"));
    swap->setAccessibleName("Swap Source and Destination");
    swap->setAutoRaise(false);
    // makePanel put the mode row at cell (0, 0) with the two radio buttons at 0 and 1 and a
    // stretch at 2. Inserting at 2 places the button after the modes and before the stretch; if
    // that row changes, this index has to follow.
    if (auto* modeRow = qobject_cast<QHBoxLayout*>(grid->itemAtPosition(0, 0)->layout()))
      modeRow->insertWidget(2, swap);
    m_pDistFromSource = MakeEdit(group, "distanceFromSource", "Distance from Source:", true);
    m_pHeading = MakeEdit(group, "heading", "Heading:", true);
    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(6);
    // The description gets three parts of the spare width, the distance and the heading one part
    // each.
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
    QGroupBox* group = MakeGroup(body, "Tied Lifestone", du, {120, 179, 164, 36});
    m_pTiedLifestone = MakeCombo(group, "tiedLifestonePicker", "Tied Lifestone");
    m_pTiedLifestone->setToolTip("The lifestone Lifestone Recall takes you to");
    GridOf(group)->addWidget(m_pTiedLifestone, 0, 0);
  }
  {
    // Starts at 291, 7 units after the lifestone group ends at 120 + 164 = 284, and ends at 526,
    // level with the panels above.
    QGroupBox* group = MakeGroup(body, "Tied Portal", du, {291, 179, 235, 36});
    m_pTiedPortal = MakeCombo(group, "tiedPortalPicker", "Tied Portal");
    m_pTiedPortal->setToolTip("The portal whose exit Portal Recall takes you to");
    GridOf(group)->addWidget(m_pTiedPortal, 0, 0);
  }
  // Travel: the rules that leave portals out, in one row under the options.
  {
    m_pTravel = new CTravelGroup(body);
    m_pTravel->setGeometry(du.Rect(7, kTravelTopDu, 519, kTravelHeightDu));
  }
  // Results
  {
    QGroupBox* group = MakeGroup(body, "Results", du, {7, kResultsTopDu, 519, 106});
    m_pResultGroup = group;
    m_pRouteNumber = MakeEdit(group, "routeNumberEdit", "Route number", false);
    // An empty number passes here as well, so a half-edited field is a normal state for the code
    // that reads it.
    m_pRouteNumber->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_pRouteNumber));
    m_pRouteSpin = new CSpinButton(m_pRouteNumber, group);
    m_pRouteSpin->setObjectName("routeNumberSpin");
    m_pRouteSpin->setAccessibleName("Route number");
    m_pRouteCount = MakeEdit(group, "routeCount", "Number of routes", true);
    m_pOrigDistance = MakeEdit(group, "origDistance", "Orig. Distance:", true);
    m_pRouteDistance = MakeEdit(group, "routeDistance", "Route Distance:", true);
    m_pSavings = MakeEdit(group, "savings", "Savings:", true);
    m_pRouteCost = MakeEdit(group, "routeCost", "Route Cost:", true);
    m_pRouteCost->setToolTip("The route's distance plus what its jumps cost");
    m_pRouteJumps = new QLabel(group);
    m_pRouteJumps->setObjectName("routeJumps");
    m_pRouteJumps->setAccessibleName("Route jumps");
    m_pRouteJumps->setToolTip("The portal and recall jumps the route takes");
    // The front scrolls sideways when it is wider than the list.
    auto* frontArea = new QScrollArea(group);
    frontArea->setObjectName("jumpFront");
    frontArea->setAccessibleName("Jump Choices");
    frontArea->setToolTip("The shortest route for each number of jumps; click one to show it");
    frontArea->setFrameShape(QFrame::NoFrame);
    frontArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the scroll area resize the row to fit its entries, which ShowJumpFront deletes and
    // creates again for a new answer.
    frontArea->setWidgetResizable(true);
    m_pJumpFrontRow = new QWidget(frontArea);
    // This has to stay a QHBoxLayout: ShowJumpFront casts the row's layout to that type without
    // checking it.
    auto* front = new QHBoxLayout(m_pJumpFrontRow);
    front->setContentsMargins(0, 0, 0, 0);
    front->setSpacing(2);
    frontArea->setWidget(m_pJumpFrontRow);
    m_pJumpFront = frontArea;
    m_pJumpFront->hide();

    m_pResults = new QTableView(group);
    m_pResults->setObjectName("resultList");
    m_pResults->setAccessibleName("Results");
    // The view does not own the model, which must outlive its use here.
    m_pResults->setModel(m_resultModel);
    m_pResults->setShowGrid(false);
    m_pResults->setWordWrap(false);
    m_pResults->setIconSize(QSize(16, 16));
    m_pResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pResults->verticalHeader()->hide();
    m_pResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows are all equally high: the text plus 4 pixels, but at least 18, so that the
    // 16-pixel icons keep a pixel above and below.
    m_pResults->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, 18));
    m_pResults->horizontalHeader()->setSectionsClickable(false);
    m_pResults->horizontalHeader()->setHighlightSections(false);
    m_pResults->horizontalHeader()->setStretchLastSection(false);
    // Without this the style's own minimum would hold narrow columns wider than the width asked
    // for.
    m_pResults->horizontalHeader()->setMinimumSectionSize(0);
    m_pResults->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list's own rectangle, relative to the group.
    m_pResults->setGeometry(du.X(119 - 7), du.Y(231 - 219), du.X(400), du.Y(88));
    // Mouse and resize events of the rows arrive at the viewport, not at the view, so the filter
    // goes there.
    m_pResults->viewport()->installEventFilter(this);
    // The margins the group and the list keep as the window grows.
    m_resultMargins = QMargins(du.X(7), 0, du.X(kBodyWidthDu - 7 - 519), du.Y(kBodyHeightDu - kResultsTopDu - 106));
    // In units these are 112 on the left, 12 above, 519 - 112 - 400 = 7 on the right and 106 - 12
    // - 88 = 6 below, the gaps of the rectangle set above. A change to that rectangle has to be
    // made here too.
    m_listMargins = QMargins(du.X(119 - 7), du.Y(231 - 219), du.X(519 - 112 - 400), du.Y(106 - 12 - 88));
    // The key works while the list itself has the focus. With a window-wide context it would
    // compete with Ctrl+C in the edits, where it copies the selected text.
    auto* copy = new QShortcut(QKeySequence::Copy, m_pResults, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &CWayfindDlg::OnCopy);

    auto* left = new QWidget(group);
    // Ends at 3 + 106 = 109 units, 3 short of the list at 112. It has a fixed size, so the group
    // can grow without stretching the figures.
    left->setGeometry(du.X(3), du.Y(10), du.X(119 - 7 - 6), du.Y(106 - 14));
    auto* grid = new QGridLayout(left);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    auto* selector = new QHBoxLayout;
    selector->setSpacing(2);
    // These were created as children of the group, but a layout places the children of its own
    // widget, so they move to `left` first.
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
    // The cost stands between the route distance and the savings, in rows 1 to 4; the jumps follow
    // in row 5.
    for (auto [edit, text] : {std::pair{m_pOrigDistance, "Orig. Distance:"},
                              {m_pRouteDistance, "Route Distance:"},
                              {m_pRouteCost, "Route Cost:"},
                              {m_pSavings, "Savings:"}}) {
      edit->setParent(left);
      QLabel* label = MakeLabel(left, text, edit);
      // The label is kept because ShowRouteJumps shows and hides it together with its field.
      if (edit == m_pRouteCost) m_pRouteCostLabel = label;
      grid->addWidget(label, row, 0);
      grid->addWidget(edit, row++, 1);
    }
    m_pRouteJumps->setParent(left);
    grid->addWidget(m_pRouteJumps, row++, 0, 1, 2);
    // Cost and jumps stay hidden until ShowRouteJumps has a route to show them for; the grid
    // closes up around hidden rows.
    m_pRouteCostLabel->hide();
    m_pRouteCost->hide();
    m_pRouteJumps->hide();
    // By now `row` is 6, an empty row that takes the spare height and so keeps the figures
    // together at the top.
    grid->setRowStretch(row, 1);
  }

  // Tab order follows the groups as they are read: the left column, the two
  // panels, the tied pickers, the results.
  QWidget* previous = nullptr;
  // setTabOrder links two widgets at a time, so `previous` carries the chain from each widget to
  // the next, through all three loops. The read-only fields are named too, so that one opened for
  // typing already has its place. The list type is spelled out because the pointers have different
  // types.
  for (QWidget* w :
       std::initializer_list<QWidget*>{m_pTotal, m_pTowns, m_pPortals, m_pQuickSearch, m_pUseTowns,
                                       m_pUseTiedLifestone, m_pUseTiedPortal, m_pCutOff, m_pMaxRoutes, m_pShowTowns,
                                       m_pShowLifestones, m_pShowPortals, m_pShowPortalExits, m_pShowRest}) {
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
  // Goes on from the last check box, source before destination. The order follows the rows on
  // screen, so the restrictions come before the exit coordinates and the town after them.
  for (PanelControls* c : {&m_src, &m_dst}) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             c->m_pLocationMode, c->m_pCoordinatesMode, c->m_pPicker, c->m_pLat, c->m_pLatDir, c->m_pLon,
             c->m_pLonDir, c->m_pRestrictions, c->m_pExitLat, c->m_pExitLatDir, c->m_pExitLon,
             c->m_pExitLonDir, c->m_pTown, c->m_pDescription}) {
      setTabOrder(previous, w);
      previous = w;
    }
  }
  for (QWidget* w : std::initializer_list<QWidget*>{m_pDistFromSource, m_pHeading, m_pTiedLifestone, m_pTiedPortal,
                                                     m_pRouteNumber, m_pRouteCount, m_pOrigDistance,
                                                     m_pRouteDistance, m_pSavings, m_pResults}) {
    setTabOrder(previous, w);
    previous = w;
  }
}

}  // namespace wayfind::shell
