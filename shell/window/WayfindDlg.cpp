/*
 * Runs the main window: it loads the catalogue, fills the pickers from it, keeps the source and
 * destination panels in step with their modes, and shows routes and listings in the result table.
 * Most values live twice, in a member and in a control, tied by the binding table:
 * UpdateData(true) reads the controls and UpdateData(false) writes them. A handler therefore reads
 * first, changes members, then writes. Routes, picks and via stops are indexes into the catalogue,
 * so a reload drops or looks up again whatever came from the old one.
 */
#include "shell/window/WayfindDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <cmath>
#include <limits>

#include "shell/about/AboutDlg.h"
#include "catalogue/CText.h"
#include "catalogue/FileCheck.h"
#include "search/Nearest.h"
#include "shell/window/Commands.h"
#include "shell/window/ViaStops.h"
#include "catalogue/Geometry.h"
#include "shell/window/Icons.h"
#include "shell/window/LocationCombo.h"
#include "shell/window/MessageBox.h"
#include "results/PanelInput.h"
#include "results/RecentSearches.h"
#include "results/Queries.h"
#include "shell/window/ResultModel.h"
#include "results/RouteDisplay.h"
#include "shell/window/SpinButton.h"
#include "shell/window/TravelGroup.h"
#include "output/TextForms.h"
#include "resources/Product.h"

#ifndef WAYFIND_DATA_DIR
// The last folder searched for the locations file, unless the build names another.
#define WAYFIND_DATA_DIR "/usr/local/share/wayfind"
#endif

namespace wayfind::shell {
namespace {

constexpr const char* kNumberMessage = "Please enter a number.";
constexpr const char* kJumpCostMessage = "The Jump Cost must be a number of 0 or more.";
constexpr const char* kRecallCostMessage = "The Recall Cost must be a number of 0 or more.";
constexpr const char* kIntegerMessage = "Please enter an integer.";

// Turns stored bytes into the text a field shows. UpdateData also compares a field with it to tell
// whether the user changed anything, so both directions must use the same conversion.
QString Shown(const std::string& bytes) { return QString::fromStdString(DecodeForDisplay(bytes)); }

//! A whole decimal integer (ParseWholeInteger) within the range of an int.
bool ParseInteger(const std::string& text, int& value) {
  // Read as a long long first, so that a number too large for an int is refused and not cut:
  // 3000000000 parses but is above 2147483647. On failure the value is left as it was.
  const std::optional<long long> number = ParseWholeInteger(text);
  if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(*number);
  return true;
}

//! Shows the wait cursor for the life of the object.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copy would
  // restore a second time, which is why copying is deleted.
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The style sheet picks its rule by the readOnly property, and Qt doesn't apply such a rule anew
// by itself when the property changes; unpolish and polish make it do so. A read-only field leaves
// the Tab order but can still be clicked, to select and copy its text.
void SetReadOnly(QLineEdit* edit, bool readOnly) {
  if (edit->isReadOnly() == readOnly) return;
  edit->setReadOnly(readOnly);
  edit->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
  edit->style()->unpolish(edit);
  edit->style()->polish(edit);
}

// The row is the direction itself: 0 is north or east, 1 is south or west, as ShowCoordinate sets
// them. No selected row (-1) means that no direction is chosen.
std::optional<int> Direction(const CLocationCombo* list) {
  const int row = list->currentIndex();
  return row < 0 ? std::nullopt : std::optional<int>(row);
}

}  // namespace

//! One entry of the field exchange: a control and the member it shows.
struct CWayfindDlg::Binding {
  // The kind decides which pointer UpdateData follows without a test: m_pText for Text, m_pReal
  // for Real and Cost, m_pInt for the rest. Radio also needs m_pSecond, and Cost needs
  // m_szMessage.
  enum class Kind { Text, Integer, Real, Cost, Check, Radio, Spin };
  Kind m_kind;
  QWidget* m_pControl;
  QWidget* m_pSecond = nullptr;  //!< the second radio button
  std::string* m_pText = nullptr;
  int* m_pInt = nullptr;
  double* m_pReal = nullptr;
  const char* m_szMessage = nullptr;  //!< a cost's message for a number that is no cost
};

// One panel's controls and members by reference, so that the same code serves source and
// destination and writes straight into the window's members. It is made afresh for a call and must
// not outlive the window.
struct CWayfindDlg::PanelRefs {
  PanelControls& c;
  int& mode;
  std::string& lat;
  std::string& lon;
  std::string& exitLat;
  std::string& exitLon;
  std::string& restrictions;
  std::string& town;
  std::string& description;
  bool source;
};

CWayfindDlg::CWayfindDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("mainWindow");
  setWindowTitle(QString::fromUtf8(kProductName));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  // Read-only fields look different from the ones that can be typed into.
  setStyleSheet(
      "QLineEdit[readOnly=\"true\"] { background: palette(window); }"
      "QLineEdit[invalid=\"true\"] { border: 1px solid #c00000; background: #fff0f0; }");
  // The order counts: CreateBindings copies the control pointers, so the controls must exist by
  // then, and UpdateData(false) walks the finished table to show the initial values.
  m_resultModel = new CResultModel(this);
  CreateToolBar();
  CreateRecentMenu();
  CreateControls();
  CreateMenuBar();
  CreateBindings();
  ConnectControls();
  ConnectTravel();
  ConnectRows();
  CreateTravelQueries();
  UpdateData(false);
  ConnectSearchJob();
}

// Defaulted here because Binding is only complete in this place, and destroying the table needs
// the whole type.
CWayfindDlg::~CWayfindDlg() = default;

// The order of the entries is the order in which UpdateData checks the fields. With several bad
// ones the first in the table is reported: the cut-off before the jump cost, the jump cost before
// the recall cost. A new field that should be read and shown needs an entry here.
void CWayfindDlg::CreateBindings() {
  using K = Binding::Kind;
  const auto text = [](QLineEdit* e, std::string& m) { return Binding{K::Text, e, nullptr, &m}; };
  const auto integer = [](QLineEdit* e, int& m) { return Binding{K::Integer, e, nullptr, nullptr, &m}; };
  const auto check = [](QCheckBox* b, int& m) { return Binding{K::Check, b, nullptr, nullptr, &m}; };
  m_aBindings = {
      text(m_src.m_pDescription, m_szSrcDescription),
      text(m_dst.m_pDescription, m_szDstDescription),
      Binding{K::Radio, m_src.m_pLocationMode, m_src.m_pCoordinatesMode, nullptr, &m_nSrcMode},
      Binding{K::Radio, m_dst.m_pLocationMode, m_dst.m_pCoordinatesMode, nullptr, &m_nDstMode},
      text(m_dst.m_pRestrictions, m_szDstRestrictions),
      text(m_dst.m_pTown, m_szDstTown),
      text(m_src.m_pRestrictions, m_szSrcRestrictions),
      text(m_src.m_pTown, m_szSrcTown),
      text(m_dst.m_pExitLat, m_szDstExitLat),
      text(m_dst.m_pExitLon, m_szDstExitLon),
      text(m_dst.m_pLat, m_szDstLat),
      text(m_dst.m_pLon, m_szDstLon),
      text(m_src.m_pExitLat, m_szSrcExitLat),
      text(m_src.m_pExitLon, m_szSrcExitLon),
      text(m_src.m_pLat, m_szSrcLat),
      text(m_src.m_pLon, m_szSrcLon),
      integer(m_pTotal, m_nTotal),
      integer(m_pPortals, m_nPortals),
      integer(m_pTowns, m_nTowns),
      text(m_pOrigDistance, m_szOrigDistance),
      text(m_pRouteDistance, m_szRouteDistance),
      text(m_pSavings, m_szSavings),
      integer(m_pRouteCount, m_nRouteCount),
      integer(m_pRouteNumber, m_nRouteNumber),
      Binding{K::Real, m_pCutOff, nullptr, nullptr, nullptr, &m_settings.m_dfCutOff},
      check(m_pUseTowns, m_settings.m_bUseTowns),
      check(m_pShowLifestones, m_settings.m_bShowLifestones),
      check(m_pShowPortals, m_settings.m_bShowPortals),
      check(m_pShowRest, m_settings.m_bShowRest),
      check(m_pShowTowns, m_settings.m_bShowTowns),
      text(m_pDistFromSource, m_szDistFromSource),
      check(m_pQuickSearch, m_settings.m_bQuickSearch),
      text(m_pHeading, m_szHeading),
      check(m_pUseTiedLifestone, m_settings.m_bUseTiedLifestone),
      check(m_pUseTiedPortal, m_settings.m_bUseTiedPortal),
      check(m_pShowPortalExits, m_settings.m_bShowPortalExits),
      Binding{K::Spin, m_pTravel->LevelBox(), nullptr, nullptr, &m_settings.m_nMyLevel},
      check(m_pTravel->SkipBox(), m_settings.m_bSkipOtherRestrictions),
      Binding{K::Cost, m_pTravel->JumpCostEdit(), nullptr, nullptr, nullptr, &m_settings.m_dfJumpCost,
              kJumpCostMessage},
      Binding{K::Cost, m_pTravel->RecallCostEdit(), nullptr, nullptr, nullptr, &m_settings.m_dfRecallCost,
              kRecallCostMessage},
      check(m_pTravel->JumpChoicesBox(), m_settings.m_bJumpChoices),
      Binding{K::Spin, m_pMaxRoutes, nullptr, nullptr, &m_settings.m_nMaxRoutes},
  };
}

void CWayfindDlg::ConnectControls() {
  // Only changes the user makes reach the handlers: the program's own
  // pushes to the screen never re-enter them.
  connect(m_src.m_pLocationMode, &QRadioButton::clicked, this, &CWayfindDlg::OnSourceMode);
  connect(m_src.m_pCoordinatesMode, &QRadioButton::clicked, this, &CWayfindDlg::OnSourceMode);
  connect(m_dst.m_pLocationMode, &QRadioButton::clicked, this, &CWayfindDlg::OnDestMode);
  connect(m_dst.m_pCoordinatesMode, &QRadioButton::clicked, this, &CWayfindDlg::OnDestMode);
  connect(m_src.m_pPicker, &QComboBox::activated, this, &CWayfindDlg::OnSourcePicked);
  connect(m_dst.m_pPicker, &QComboBox::activated, this, &CWayfindDlg::OnDestPicked);
  for (QLineEdit* edit : {m_src.m_pLat, m_src.m_pLon, m_dst.m_pLat, m_dst.m_pLon})
    connect(edit, &QLineEdit::textEdited, this, &CWayfindDlg::OnCoordinateEdited);
  for (CLocationCombo* list : {m_src.m_pLatDir, m_src.m_pLonDir, m_dst.m_pLatDir, m_dst.m_pLonDir})
    connect(list, &QComboBox::activated, this, &CWayfindDlg::OnDirectionChanged);
  connect(m_pTiedLifestone, &QComboBox::activated, this, &CWayfindDlg::OnTiedLifestonePicked);
  connect(m_pTiedPortal, &QComboBox::activated, this, &CWayfindDlg::OnTiedPortalPicked);
  connect(m_pRouteNumber, &QLineEdit::textEdited, this, &CWayfindDlg::OnRouteNumberChanged);
  connect(m_pRouteSpin, &CSpinButton::Stepped, this, &CWayfindDlg::OnRouteNumberChanged);
}

// An unknown id gives null. Callers here use the result for the link and Nearby commands without a
// test, so both must be in the map before OnInitDialog runs.
QAction* CWayfindDlg::Action(int commandId) const {
  const auto it = m_actions.find(commandId);
  return it == m_actions.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Field exchange

// A field whose text does not parse: the standard message, the focus on
// the field, and the exchange stops (true). While the program ends the
// member keeps its value and the exchange goes on (false).
bool CWayfindDlg::RejectField(QLineEdit* edit, const char* message) {
  // During a reload nobody asked for the fields to be read, so a half-typed number must neither
  // open a message nor keep the other fields from being saved.
  if (m_bEnding || m_bReloading) return false;
  ShowMessage(this, message);
  edit->setFocus();
  edit->selectAll();
  return true;
}

// Writing to the controls always succeeds. Reading stops at the first rejected field and returns
// false; the members of the entries before it already hold their new values, while those after it
// keep the old ones.
bool CWayfindDlg::UpdateData(bool saveAndValidate) {
  using K = Binding::Kind;
  for (const Binding& b : m_aBindings) {
    auto* edit = qobject_cast<QLineEdit*>(b.m_pControl);
    if (!saveAndValidate) {
      switch (b.m_kind) {
        case K::Text:
          edit->setText(Shown(*b.m_pText));
          // A long text that cannot be typed into is shown from its start.
          if (edit->isReadOnly()) edit->setCursorPosition(0);
          break;
        case K::Integer: edit->setText(QString::fromStdString(CFormat("%d", *b.m_pInt))); break;
        // Fifteen digits show a typed decimal as it was typed: 0.1 stays "0.1", where seventeen
        // would give 0.10000000000000001.
        case K::Real:
        case K::Cost: edit->setText(QString::fromStdString(CFormat("%.15g", *b.m_pReal))); break;
        case K::Check: static_cast<QCheckBox*>(b.m_pControl)->setChecked(*b.m_pInt != 0); break;
        case K::Radio:
          static_cast<QRadioButton*>(b.m_pControl)->setChecked(*b.m_pInt == 0);
          static_cast<QRadioButton*>(b.m_pSecond)->setChecked(*b.m_pInt == 1);
          break;
        case K::Spin: static_cast<QSpinBox*>(b.m_pControl)->setValue(*b.m_pInt); break;
      }
      continue;
    }
    switch (b.m_kind) {
      case K::Text:
        // The member keeps its own bytes while the field shows them unchanged.
        if (edit->text() != Shown(*b.m_pText)) *b.m_pText = edit->text().toStdString();
        break;
      case K::Integer:
        // RejectField is asked only after a failed parse. When it returns false the member keeps
        // its number and the loop goes on to the next field.
        if (!ParseInteger(edit->text().toStdString(), *b.m_pInt) && RejectField(edit, kIntegerMessage)) return false;
        break;
      case K::Real:
        if (!CStrtodWhole(edit->text().toStdString(), *b.m_pReal) && RejectField(edit, kNumberMessage))
          return false;
        break;
      case K::Cost: {
        // A cost keeps its value unless the field holds a cost.
        double cost = 0;
        const bool number = CStrtodWhole(edit->text().toStdString(), cost);
        // Two ways to fail, two messages: text that is no number gets the general one, a number
        // that IsValidCost refuses gets the cost's own.
        if (number && IsValidCost(cost)) {
          *b.m_pReal = cost;
        } else if (RejectField(edit, number ? b.m_szMessage : kNumberMessage)) {
          return false;
        }
        break;
      }
      case K::Check: *b.m_pInt = static_cast<QCheckBox*>(b.m_pControl)->isChecked() ? 1 : 0; break;
      case K::Spin: *b.m_pInt = static_cast<QSpinBox*>(b.m_pControl)->value(); break;
      // The first button stands for 0 and the second for 1; -1 means that neither is checked.
      case K::Radio:
        *b.m_pInt = static_cast<QRadioButton*>(b.m_pControl)->isChecked()   ? 0
                    : static_cast<QRadioButton*>(b.m_pSecond)->isChecked() ? 1
                                                                           : -1;
        break;
    }
  }
  return true;
}

// Replaces all settings at once and overwrites what the fields show, including typing that was not
// read yet. The tied lifestone and portal are only stored: no binding covers their pickers, and
// OnInitDialog chooses their rows from these texts.
void CWayfindDlg::ApplySettingsValues(const StoredSettings& settings) {
  m_settings = settings;
  UpdateData(false);
}

// ---------------------------------------------------------------------------
// Start-up

void CWayfindDlg::OnInitDialog() {
  // The window manager owns the system menu and the minimised look; the
  // window gives it the icon.
  setWindowIcon(AppIcon());
  {
    // With the signals blocked, showing the stored state of the link doesn't count as the user
    // switching it.
    const QSignalBlocker block(Action(kCmdToggleLink));
    Action(kCmdToggleLink)->setChecked(m_settings.m_bMapLinked != 0);
  }
  // The file comes first, since the picker lists, their icons and the totals are all taken from
  // the loaded catalogue.
  LoadLocationsFile();
  m_resultModel->SetIcons(&LocationIcons(16));
  for (CLocationCombo* picker : {m_src.m_pPicker, m_dst.m_pPicker, m_pTiedLifestone, m_pTiedPortal})
    picker->SetImageList(&LocationIcons(16), 16);
  m_pickers = PrepareCatalogue(m_catalogue);
  FillPickers();
  // These ranges limit the arrow buttons only. A number typed beyond them is read as it is, until
  // a step pulls it back into the range.
  m_pRouteSpin->SetRange(0, 1);
  m_pCutOffSpin->SetRange(0, 1000);
  m_nTotal = static_cast<int>(m_catalogue.m_aLocations.size());
  m_nTowns = static_cast<int>(m_catalogue.TownCount());
  m_nPortals = static_cast<int>(m_catalogue.PortalCount());
  // The totals must reach their fields before the groups are updated: UpdateGroup starts with
  // UpdateData(true), which would read the old texts back over the new numbers.
  UpdateData(false);
  UpdateSourceGroup(true);
  OnSourcePicked();
  UpdateDestGroup(true);
  OnDestPicked();
  // The stored text chooses the row, then the chosen row's text is stored again. A name the file
  // no longer holds is so replaced by the first entry.
  ApplyTiedText(m_pTiedLifestone, m_pickers.m_tiedLifestone, m_settings.m_szTiedLifestone);
  OnTiedLifestonePicked();
  ApplyTiedText(m_pTiedPortal, m_pickers.m_tiedPortal, m_settings.m_szTiedPortal);
  OnTiedPortalPicked();
  OnTravelRulesChanged();
  RestorePlaces();
  m_aRecent = DecodeRecent(m_settings.m_szRecentSearches);
  RebuildRecentMenu();
  PlaceAtStart();
  // The first thing a player does is choose where from.
  m_src.m_pPicker->setFocus(Qt::OtherFocusReason);
  AutoSizeColumns();
  // Until this is set, reload requests and changes of the route number are ignored, because the
  // catalogue and the pickers may not be ready for them.
  m_bInitialized = true;
  if (!m_szStartupMessage.empty()) ShowMessageWithoutWaiting(this, m_szStartupMessage);
}

// A file named beforehand is the only candidate. Otherwise the plain name is tried in the current
// folder, then in the user's data folder, then in the built-in one. The first file that opens is
// used, even if it is empty or its reading stops early; those cases only set the start-up message,
// which OnInitDialog shows at its end.
void CWayfindDlg::LoadLocationsFile() {
  std::vector<std::string> candidates;
  std::vector<std::string> folders;
  if (!m_szLocationsFile.empty()) {
    // Set before the file is opened, so that a later reload tries the named file again even if it
    // could not be opened now.
    m_szLocationsPath = m_szLocationsFile;
    candidates.push_back(m_szLocationsFile);
  } else {
    candidates.push_back(kLocationsFileName);
    folders.push_back(QDir::currentPath().toStdString());
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty()) {
      folders.push_back((dataHome + "/" + QString::fromUtf8(kMakerName) + "/" + QString::fromUtf8(kApplicationName)).toStdString());
      candidates.push_back(folders.back() + "/" + kLocationsFileName);
    }
    folders.push_back(WAYFIND_DATA_DIR);
    candidates.push_back(folders.back() + "/" + kLocationsFileName);
  }
  std::string reason;
  for (const std::string& path : candidates) {
    const LoadReport report = m_catalogue.LoadLocations(path);
    if (!report.m_bOpened) {
      // Overwritten by each failure, so the message carries the error of the last candidate.
      reason = report.m_szError;
      continue;
    }
    m_szLocationsPath = path;
    if (report.m_bReadError)
      m_szStartupMessage = StoppedEarlyMessage(path, report);
    else if (m_catalogue.m_nTotal == 0)
      m_szStartupMessage = path + " holds no locations.";
    return;
  }
  if (m_szLocationsFile.empty()) {
    std::string tried;
    for (const std::string& folder : folders) tried += (tried.empty() ? "" : ", ") + folder;
    m_szStartupMessage = std::string(kLocationsFileName) + " could not be opened (" + reason +
                         "). Folders tried: " + tried + ".";
  } else {
    m_szStartupMessage = m_szLocationsFile + " could not be opened (" + reason + ").";
  }
}

// Reloads at once only when nothing in the window depends on the old catalogue at that moment;
// otherwise the request is remembered in m_bReloadPending. Several requests during one search
// become a single reload.
void CWayfindDlg::RequestReload() {
  if (!m_bInitialized) return;
  if (IsSearching()) {
    m_bReloadPending = true;  // read when the search ends
    return;
  }
  // A message or dialog of the window (one may be showing catalogue rows)
  // holds the reload back until it is closed.
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != this) {
    m_bReloadPending = true;
    // Tries again until the dialog is closed. The flag is tested when the timer fires because a
    // reload made in the meantime has cleared it, and then there is nothing left to do. With the
    // window as context, the timer dies with it.
    QTimer::singleShot(kReloadRetryMs, this, [this] {
      if (m_bReloadPending) RequestReload();
    });
    return;
  }
  ReloadLocations();
}

void CWayfindDlg::ReloadLocations() {
  m_bReloadPending = false;
  const QString name = QFileInfo(QString::fromStdString(m_szLocationsPath)).fileName();
  // Loaded into a catalogue of its own: if the file can't be opened, the current one and all
  // indexes into it stay as they are.
  CCatalogue fresh;
  const LoadReport report = fresh.LoadLocations(m_szLocationsPath);
  if (!report.m_bOpened) {
    ShowStatus(QString("%1 could not be read (%2); the locations read before stay.")
                   .arg(name, QString::fromStdString(report.m_szError)));
    return;
  }
  // The pickers' texts before the reload: entries are kept by text.
  const auto textOf = [](const CLocationCombo* picker, const PickerList& entries) {
    const int row = picker->currentIndex();
    return row >= 0 && static_cast<std::size_t>(row) < entries.Size() ? entries.Entries()[row].m_szText : std::string();
  };
  const std::string source = textOf(m_src.m_pPicker, m_pickers.m_source);
  const std::string destination = textOf(m_dst.m_pPicker, m_pickers.m_destination);
  const std::string lifestone = textOf(m_pTiedLifestone, m_pickers.m_tiedLifestone);
  const std::string portal = textOf(m_pTiedPortal, m_pickers.m_tiedPortal);

  // Makes RejectField silent for the rest of the function, and is undone on every way out.
  const QScopedValueRollback quiet(m_bReloading, true);
  UpdateData(true);  // what the user typed stays
  // Routes and temporary entries point into the old catalogue.
  ResetResults();
  // Picked via stops are indexes into the old catalogue too.
  m_pViaStops->Clear();
  // From here on the old indexes are void. The picker lists are made from the moved catalogue, and
  // the pickers are filled from those lists, before any pick is restored.
  m_catalogue = std::move(fresh);
  m_pickers = PrepareCatalogue(m_catalogue);
  FillPickers();
  m_nTotal = static_cast<int>(m_catalogue.m_aLocations.size());
  m_nTowns = static_cast<int>(m_catalogue.TownCount());
  m_nPortals = static_cast<int>(m_catalogue.PortalCount());
  // Pushed before the picks are restored, as OnPicked reads all the fields back first and would
  // take the old totals from them.
  UpdateData(false);
  RestorePick(SourceRefs(), m_pickers.m_source, source);
  RestorePick(DestRefs(), m_pickers.m_destination, destination);
  // A picker without a selection, as after an empty file, falls back on the stored setting, so the
  // choice returns once a file holds that entry again.
  ApplyTiedText(m_pTiedLifestone, m_pickers.m_tiedLifestone, lifestone.empty() ? m_settings.m_szTiedLifestone : lifestone);
  OnTiedLifestonePicked();
  ApplyTiedText(m_pTiedPortal, m_pickers.m_tiedPortal, portal.empty() ? m_settings.m_szTiedPortal : portal);
  OnTiedPortalPicked();
  OnTravelRulesChanged();  // the count of portals left out is the new file's

  // The file is read a second time for its findings, which the loader doesn't report. If that read
  // fails the count is 0, and the reload still stands.
  std::string bytes, error;
  const std::size_t findings =
      ReadFileBytes(m_szLocationsPath, bytes, error) ? CheckLocations(bytes).m_aFindings.size() : 0;
  QString text = QString("%1 reloaded: %2 location%3, %4 finding%5")
                     .arg(name)
                     .arg(m_catalogue.m_nTotal)
                     .arg(m_catalogue.m_nTotal == 1 ? "" : "s")
                     .arg(findings)
                     .arg(findings == 1 ? "" : "s");
  if (report.m_bReadError) text += QString(" (reading stopped early: %1)").arg(QString::fromStdString(report.m_szError));
  ShowStatus(text);
  // Sent last, when catalogue, pickers, fields and status line all agree, so that a receiver can
  // read any of them.
  emit locationsReloaded();
}

// Finds the entry by its text, since its index may differ in the new file. If the text is gone the
// first entry is taken, or none from an empty list; of equal texts the first one wins.
void CWayfindDlg::RestorePick(const PanelRefs& panel, const PickerList& entries, const std::string& text) {
  // The typed numbers must survive. OnPicked would lose them, because UpdateGroup clears the
  // coordinates of its panel, so this mode leaves before that call.
  if (panel.c.m_pCoordinatesMode->isChecked()) {
    panel.c.m_pPicker->SetSelection(-1);
    return;
  }
  int row = entries.Empty() ? -1 : 0;
  for (std::size_t i = 0; i < entries.Size(); ++i) {
    if (entries.Entries()[i].m_szText == text) {
      row = static_cast<int>(i);
      break;
    }
  }
  panel.c.m_pPicker->SetSelection(row);
  // Needed even when the same row is found again: the entry's coordinates and description may have
  // changed in the file.
  OnPicked(panel);
}

QString CWayfindDlg::StatusText() const { return m_pStatus->text(); }

void CWayfindDlg::ShowStatus(const QString& text) {
  m_pStatus->setText(text);
  // An empty line gives its room to the result list.
  m_pStatus->setVisible(!text.isEmpty());
}

// Icons are kept by catalogue index, one for each location. This has to run again whenever the
// catalogue or the picker lists are replaced, or the icons and searches would belong to the old
// ones.
void CWayfindDlg::FillPickers() {
  m_aIconOf.resize(m_catalogue.m_aLocations.size());
  for (std::size_t i = 0; i < m_aIconOf.size(); ++i) m_aIconOf[i] = IconIndex(m_catalogue.m_aLocations[i]);
  m_src.m_pPicker->Fill(m_pickers.m_source, m_aIconOf);
  m_dst.m_pPicker->Fill(m_pickers.m_destination, m_aIconOf);
  m_pTiedLifestone->Fill(m_pickers.m_tiedLifestone, m_aIconOf);
  m_pTiedPortal->Fill(m_pickers.m_tiedPortal, m_aIconOf);
  const std::pair<CLocationCombo*, const PickerList*> pickers[] = {{m_src.m_pPicker, &m_pickers.m_source},
                                                                  {m_dst.m_pPicker, &m_pickers.m_destination},
                                                                  {m_pTiedLifestone, &m_pickers.m_tiedLifestone},
                                                                  {m_pTiedPortal, &m_pickers.m_tiedPortal}};
  for (std::size_t i = 0; i < m_aPickerSearch.size(); ++i) {
    m_aPickerSearch[i] = PickerSearch(*pickers[i].second, m_catalogue);
    // The picker's search function keeps this address. A later fill assigns to the same element,
    // so the pointer holds as long as m_aPickerSearch doesn't move its elements.
    const PickerSearch* search = &m_aPickerSearch[i];
    pickers[i].first->SetSearch(
        [search](const std::string& query, PickerKind kind) { return search->Find(query, kind); });
  }
}

// A text that isn't found selects row 0, so a filled list always ends with a choice; an empty list
// is left alone.
void CWayfindDlg::ApplyTiedText(CLocationCombo* picker, const PickerList& entries, const std::string& text) {
  if (entries.Empty()) return;
  picker->SetSelection(static_cast<int>(entries.FindNoCase(text).value_or(0)));
}

// ---------------------------------------------------------------------------
// Closing

bool CWayfindDlg::CanExit() {
  // While the proxy is set, closing only hides the window and the program goes on.
  if (m_pAutoProxy != nullptr) {
    hide();
    return false;
  }
  return true;
}

// The one way out for the close box, Exit, accept and reject. Each test can keep the window open:
// a running search puts the close off, CanExit may hide the window instead, and a rejected field
// stops it so that the user can correct the value. Only then is the state noted for the next run
// and the dialog ended.
void CWayfindDlg::CloseWindow() {
  if (DeferCloseWhileSearching(PendingClose::Close)) return;
  if (!CanExit()) return;
  if (!UpdateData(true)) return;
  NoteForNextRun();
  done(QDialog::Accepted);
}

void CWayfindDlg::closeEvent(QCloseEvent* event) {
  // The event itself is refused in every case; the window goes only when CloseWindow gets as far
  // as done().
  event->ignore();
  CloseWindow();
}

void CWayfindDlg::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the window here were not taken by the control that has
  // the focus (an open list takes Enter and Escape itself). Escape does not
  // close the window: closing is Exit, the close box or the window manager's
  // close key. Enter in a field has taken the field's value; in the panels
  // and options it runs Find Routes, the window's default action, while in
  // the result area it stays with the route selector and the list.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // The keypad flag was taken out above, so the keypad's Enter counts as a plain one. With any
  // other modifier these keys go on to QDialog.
  if (mods == Qt::NoModifier) {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      if (!IsInResultArea(focusWidget())) OnFindRoutes();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

// Without a focus widget the answer is no, so Enter then runs the search.
bool CWayfindDlg::IsInResultArea(const QWidget* widget) const {
  return widget != nullptr && m_pResultGroup != nullptr && m_pResultGroup->isAncestorOf(widget);
}

// QDialog calls these two from its own key and button handling. Overridden, they can't close the
// window past the checks in CloseWindow.
void CWayfindDlg::accept() { CloseWindow(); }
void CWayfindDlg::reject() { CloseWindow(); }

void CWayfindDlg::OnExit() { CloseWindow(); }

// ---------------------------------------------------------------------------
// Result list and route selector

void CWayfindDlg::ResetResults() {
  ShowEmptyNote(false);
  m_search = SearchResult{};
  // The dropped result's memory waits for the next search, not for ever.
  RestartSpareTimer();
  m_bNearestAnswer = false;
  // Only the members are emptied here. The fields follow at the next UpdateData(false), and an
  // UpdateData(true) before that would read the old texts back.
  m_szOrigDistance.clear();
  m_szRouteDistance.clear();
  m_szSavings.clear();
  m_nRouteCount = 0;
  m_nRouteNumber = 0;
  m_resultModel->Clear();
  m_searchTravel = TravelRules{};
  m_bSearchJumpChoices = false;
  ShowJumpFront();
  ShowRouteJumps(0);
}

// Shows every column again before measuring it, so a caller that wants some hidden must hide them
// afterwards, as ShowQueryTable does.
void CWayfindDlg::AutoSizeColumns() {
  for (int c = 0; c < kColumnCount; ++c) {
    m_pResults->setColumnHidden(c, false);
    m_pResults->resizeColumnToContents(c);
  }
  FitLastColumn();
}

void CWayfindDlg::FitLastColumn() {
  // The last shown column (the description) takes the width the list has
  // beside the other columns, so that a wider window shows more of it.
  int last = -1, others = 0;
  // A column's width is added only when a later shown one is found, so the sum leaves out the
  // last. With shown columns of 50, 80 and 200, others ends as 130.
  for (int c = 0; c < kColumnCount; ++c) {
    if (m_pResults->isColumnHidden(c)) continue;
    if (last >= 0) others += m_pResults->columnWidth(last);
    last = c;
  }
  if (last < 0) return;
  // Where the list is too narrow for all of it, the column is cut short (its
  // cells' tool tips tell the whole text) rather than scrolled sideways.
  constexpr int kNarrowest = 60;
  m_pResults->resizeColumnToContents(last);
  const int contents = m_pResults->columnWidth(last);
  // For example, with 130 taken by the others, a list 400 wide gives the column 270. In a list 150
  // wide only 20 would be left, so it gets 60, or its contents' width if that is smaller.
  m_pResults->setColumnWidth(last, std::max(std::min(contents, kNarrowest), m_pResults->viewport()->width() - others));
}

// Stretches the result group from its fixed top left corner to the body's lower right, less the
// margins, and then fits the list inside the group. The margins are kept values, so repeated calls
// with the same size give the same layout.
void CWayfindDlg::LayOutResults() {
  const QRect body = m_pBody->rect();
  const QRect group = m_pResultGroup->geometry();
  m_pResultGroup->setGeometry(QRect(QPoint(group.left(), group.top()),
                                    QPoint(body.right() - m_resultMargins.right(), body.bottom() - m_resultMargins.bottom())));
  const QRect inner = m_pResultGroup->rect();
  QRect list(QPoint(m_listMargins.left(), m_listMargins.top()),
             QPoint(inner.right() - m_listMargins.right(), inner.bottom() - m_listMargins.bottom()));
  // The Jump Choices front takes a line above the list while it is shown.
  if (m_pJumpFront != nullptr && !m_pJumpFront->isHidden()) {
    const QSize row = m_pJumpFrontRow->layout()->sizeHint();
    // If the row is wider than the list a horizontal scroll bar will appear, and its height is
    // added so that it doesn't cover the buttons.
    const int height = row.height() + (row.width() > list.width() ? m_pJumpFront->horizontalScrollBar()->sizeHint().height() : 0);
    m_pJumpFront->setGeometry(list.left(), list.top(), list.width(), height);
    list.setTop(list.top() + height + 2);
  }
  m_pResults->setGeometry(list);
}

// Watches the body to lay out the results and the list's viewport to fit its last column. The
// viewport also changes width when a vertical scroll bar comes or goes, which the list's own size
// doesn't tell. Events are passed on, not swallowed.
bool CWayfindDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == m_pBody) LayOutResults();
    if (watched == m_pResults->viewport()) {
      FitLastColumn();
      if (m_pEmptyNote != nullptr) m_pEmptyNote->setGeometry(m_pResults->viewport()->rect());
    }
  }
  return QDialog::eventFilter(watched, event);
}

int CWayfindDlg::ColumnWidth(int column) const {
  return m_pResults->isColumnHidden(column) ? 0 : m_pResults->columnWidth(column);
}

void CWayfindDlg::SortResults(bool byDescription) { m_resultModel->SortRows(byDescription); }

void CWayfindDlg::ShowRoute(long long element) {
  const CRouteOrder& routes = m_search.m_aRoutes;
  // Callers compute the element without checking it: an empty result gives -1 and a typed 0 gives
  // the size. Both leave the display as it is.
  if (element < 0 || element >= static_cast<long long>(routes.size())) return;
  const auto e = static_cast<std::size_t>(element);
  const CLocationView locations(m_catalogue, m_search.m_aTemp);
  // A route naming an entry the catalogue does not hold is not shown.
  for (const LocIdx stop : routes.Stops(e))
    if (stop >= locations.size()) return;
  const std::vector<LocIdx> stops = routes.Stops(e);
  double direct = m_search.m_dfOrigDistance;
  if (m_bNearestAnswer) {
    // Each answer leads to a target of its own, which the destination shows.
    direct = DirectDistance(locations, stops);
    // Has to come before the distances are stored. Picking reads all fields into the members, so
    // distances set earlier would be replaced by the old texts still on the screen.
    PickDestination(stops.back());
  }
  // Qualified because the member function of the same name hides the free one, which builds the
  // texts and the table.
  RouteDisplay display = wayfind::ShowRoute(locations, stops, routes.Distance(e), direct);
  m_szOrigDistance = display.m_szOrigDistance;
  m_szRouteDistance = display.m_szRouteDistance;
  m_szSavings = display.m_szSavings;
  m_resultModel->SetTable(std::move(display.m_table));
  ShowRouteJumps(e);
  AutoSizeColumns();
  UpdateData(false);
  ExportRowsIfLinked();
}

void CWayfindDlg::OnRouteNumberChanged() {
  if (!m_bInitialized) return;
  // An emptied field means no route is chosen yet.
  if (m_pRouteNumber->text().isEmpty()) return;
  if (!UpdateData(true)) return;
  // Routes are numbered from the end of the list: of 5 routes, number 1 is element 4 and number 5
  // is element 0. Number 0 gives 5 and number 6 gives -1, which ShowRoute ignores.
  ShowRoute(static_cast<long long>(m_nRouteCount) - m_nRouteNumber);
}

void CWayfindDlg::OnSearchEnded(SearchResult result) {
  m_search = std::move(result);
  // The window is disabled while a search runs: the settings are its own.
  // Nearest by Travel and a search through via stops answer no front.
  m_searchTravel = m_settings.TravelRulesOf();
  m_bSearchJumpChoices = m_settings.m_bJumpChoices != 0 && !m_bNearestAnswer && m_pViaStops->Places().empty();
  const auto count = static_cast<long long>(m_search.m_aRoutes.size());
  m_nRouteCount = static_cast<int>(std::min<long long>(count, std::numeric_limits<int>::max()));
  // Without routes this is the range 1 to 0, which the spin button accepts.
  m_pRouteSpin->SetRange(1, m_nRouteCount);
  m_nRouteNumber = 1;
  // The new count and number must be on the screen before ShowRoute: for a nearest answer it picks
  // the destination, which reads the fields back into the members.
  UpdateData(false);
  ShowJumpFront();
  // The last element is the one numbered 1. With no routes it is -1 and nothing is shown.
  ShowRoute(count - 1);
}

void CWayfindDlg::ShowQueryTable(CResultTable table) {
  m_resultModel->SetTable(std::move(table));
  AutoSizeColumns();
  // The table was moved into the model, so its shown columns are read from there.
  const CResultTable& shown = m_resultModel->Table();
  for (int c = 0; c < kColumnCount; ++c)
    if (!shown.m_abShown[static_cast<std::size_t>(c)]) m_pResults->setColumnHidden(c, true);
  if (!shown.m_abShown[kColDist]) m_pResults->resizeColumnToContents(kColDescription);
  FitLastColumn();
  ShowEmptyNote(shown.m_aRows.empty());
  // A listing counts as a single route. Choosing number 1 then asks ShowRoute for element 0, which
  // it ignores because ResetResults has emptied the routes.
  m_nRouteCount = 1;
  m_pRouteSpin->SetRange(1, 1);
  m_nRouteNumber = 1;
  UpdateData(false);
}

// ---------------------------------------------------------------------------
// Commands

namespace {

//! A panel's choice: its picked entry, or the typed numbers and directions.
PlaceChoice ChoiceOf(const PanelControls& panel, const std::string& lat, const std::string& lon) {
  // In "Coordinates" mode UpdateGroup has cleared the picker, so the typed values are used. A
  // direction not chosen stays empty in the choice.
  if (const LocIdx picked = panel.m_pPicker->SelectedIndex(); picked != kNoLocation)
    return PlaceChoice::Picked(picked);
  PlaceChoice choice;
  choice.m_szLat = lat;
  choice.m_szLon = lon;
  choice.m_nLatDir = Direction(panel.m_pLatDir);
  choice.m_nLonDir = Direction(panel.m_pLonDir);
  return choice;
}

}  // namespace

PlaceChoice CWayfindDlg::SourceChoice() const { return ChoiceOf(m_src, m_szSrcLat, m_szSrcLon); }

PlaceChoice CWayfindDlg::DestChoice() const { return ChoiceOf(m_dst, m_szDstLat, m_szDstLon); }

// The typed numbers and options come from the members, not from the fields, so UpdateData(true)
// has to run before this. The picks and directions are read from their lists directly.
SearchRequest CWayfindDlg::MakeSearchRequest() const {
  SearchRequest request;
  request.m_source = SourceChoice();
  request.m_destination = DestChoice();
  request.m_nTiedLifestone = m_pTiedLifestone->SelectedIndex();
  request.m_nTiedPortal = m_pTiedPortal->SelectedIndex();
  request.m_options = m_settings.SearchOptionsOf();
  request.m_travel = m_settings.TravelRulesOf();
  request.m_aVia = m_pViaStops->Places();
  return request;
}

// An outcome is either a message or a table. Callers have already reset the results, so after a
// message the list stays empty, and the temporary entries stored here don't mix with those of an
// earlier search.
void CWayfindDlg::ShowOutcome(QueryOutcome outcome) {
  if (outcome.m_szMessage) {
    ShowMessage(this, *outcome.m_szMessage);
    return;
  }
  m_search.m_aTemp = std::move(outcome.m_aTemp);
  ShowQueryTable(std::move(outcome.m_table));
}

void CWayfindDlg::OnNearby() {
  const WaitCursor wait;
  UpdateData(true);
  ResetResults();
  if (m_catalogue.m_nTotal == 0) return;
  ShowOutcome(Nearby(m_catalogue, SourceChoice(), m_settings.Filter()));
}

void CWayfindDlg::OnWithin() {
  const WaitCursor wait;
  UpdateData(true);
  // Checked before the reset, so that a bad number leaves the previous results on the screen.
  if (!CheckTypedFields()) return;
  ResetResults();
  if (m_catalogue.m_nTotal == 0) return;
  ShowOutcome(Within(m_catalogue, SourceChoice(), m_settings.m_dfCutOff, m_settings.Filter()));
}

// Shared by the five list commands. With an empty catalogue it stops after the reset, so neither a
// table nor the note for an empty one is shown.
void CWayfindDlg::RunListing(Listing kind) {
  const WaitCursor wait;
  UpdateData(true);
  ResetResults();
  if (m_catalogue.m_nTotal == 0) return;
  ShowQueryTable(ListLocations(m_catalogue, kind));
}

void CWayfindDlg::OnListTowns() { RunListing(Listing::Towns); }
void CWayfindDlg::OnListOutposts() { RunListing(Listing::Outposts); }
void CWayfindDlg::OnListMeetingHalls() { RunListing(Listing::MeetingHalls); }
void CWayfindDlg::OnListLifestones() { RunListing(Listing::Lifestones); }
void CWayfindDlg::OnListPortals() { RunListing(Listing::Portals); }

void CWayfindDlg::OnAbout() { ShowAboutBox(this); }

// ---------------------------------------------------------------------------
// Source and destination panel

CWayfindDlg::PanelRefs CWayfindDlg::SourceRefs() {
  return {m_src,         m_nSrcMode,          m_szSrcLat,  m_szSrcLon,         m_szSrcExitLat,
          m_szSrcExitLon, m_szSrcRestrictions, m_szSrcTown, m_szSrcDescription, true};
}

CWayfindDlg::PanelRefs CWayfindDlg::DestRefs() {
  return {m_dst,         m_nDstMode,          m_szDstLat,  m_szDstLon,         m_szDstExitLat,
          m_szDstExitLon, m_szDstRestrictions, m_szDstTown, m_szDstDescription, false};
}

void CWayfindDlg::UpdateGroup(const PanelRefs& p, bool resetPicker) {
  // Reads the radio buttons into p.mode, on which the rest depends. The second exchange further
  // down shows the emptied members.
  UpdateData(true);
  const bool coordinates = p.mode != 0;
  SetReadOnly(p.c.m_pLat, !coordinates);
  SetReadOnly(p.c.m_pLon, !coordinates);
  p.c.m_pLatDir->setEnabled(coordinates);
  p.c.m_pLonDir->setEnabled(coordinates);
  SetReadOnly(p.c.m_pExitLat, true);
  SetReadOnly(p.c.m_pExitLon, true);
  p.c.m_pExitLatDir->setEnabled(false);
  p.c.m_pExitLonDir->setEnabled(false);
  p.c.m_pPicker->setEnabled(!coordinates);
  // Only the first half of the rule: "Location" mode allows Nearby here, and OnPicked then keeps
  // it for towns alone.
  if (p.source) Action(kCmdNearby)->setEnabled(!coordinates);
  // Typed coordinates are cleared too, whatever the mode. A caller that wants to set or keep them
  // has to do so after this call or without it.
  for (std::string* member : {&p.restrictions, &p.town, &p.description, &p.exitLat, &p.exitLon, &p.lat, &p.lon})
    member->clear();
  for (CLocationCombo* list : {p.c.m_pLonDir, p.c.m_pLatDir, p.c.m_pExitLonDir, p.c.m_pExitLatDir})
    list->SetSelection(-1);
  if (resetPicker) p.c.m_pPicker->SetSelection(!coordinates && p.c.m_pPicker->count() > 0 ? 0 : -1);
  UpdateData(false);
  MarkTypedFields(false);
}

void CWayfindDlg::UpdateSourceGroup(bool resetPicker) { UpdateGroup(SourceRefs(), resetPicker); }
void CWayfindDlg::UpdateDestGroup(bool resetPicker) { UpdateGroup(DestRefs(), resetPicker); }

// Empties the panel first and then fills it from the picked entry, so nothing of the previous pick
// remains where the new one has no value. Without a pick, as in "Coordinates" mode, the panel
// stays empty.
void CWayfindDlg::OnPicked(const PanelRefs& p) {
  UpdateGroup(p, false);
  const LocIdx picked = p.c.m_pPicker->SelectedIndex();
  if (picked == kNoLocation || picked >= m_catalogue.m_aLocations.size()) return;
  const CLocation& entry = m_catalogue.m_aLocations[picked];
  p.description = entry.m_szDescription;
  p.restrictions = entry.m_szRestrictions;
  p.town = entry.m_szNearestTown;
  if (p.source) Action(kCmdNearby)->setEnabled(IsTown(entry));
  ShowCoordinate(entry.m_szLat, true, p.c.m_pLatDir, p.lat);
  ShowCoordinate(entry.m_szLon, false, p.c.m_pLonDir, p.lon);
  ShowCoordinate(entry.m_szExitLat, true, p.c.m_pExitLatDir, p.exitLat);
  ShowCoordinate(entry.m_szExitLon, false, p.c.m_pExitLonDir, p.exitLon);
  UpdateSourceDistance();
  UpdateData(false);
}

// m_nSrcMode still holds the mode before the click, since only UpdateData(true) reads the buttons.
// Comparing it with the button tells a real change from a repeated click, which would otherwise
// clear what was typed.
void CWayfindDlg::OnSourceMode() {
  // A click on the mode already chosen changes nothing.
  if (m_src.m_pCoordinatesMode->isChecked() == (m_nSrcMode != 0)) return;
  UpdateSourceGroup(true);
  OnSourcePicked();
}

void CWayfindDlg::OnDestMode() {
  if (m_dst.m_pCoordinatesMode->isChecked() == (m_nDstMode != 0)) return;
  UpdateDestGroup(true);
  OnDestPicked();
}

void CWayfindDlg::OnSourcePicked() { OnPicked(SourceRefs()); }
void CWayfindDlg::OnDestPicked() { OnPicked(DestRefs()); }

// Returns false with nothing changed when the picker has no row for this catalogue index.
bool CWayfindDlg::PickInto(const PanelRefs& p, LocIdx index) {
  const int row = p.c.m_pPicker->RowOf(index);
  if (row < 0) return false;
  // The same steps as the user's: "Location" mode, then the entry.
  if (!p.c.m_pLocationMode->isChecked()) {
    // setChecked sends no clicked signal and setCurrentIndex no activated one, so the handlers
    // don't run by themselves and their work is called here.
    p.c.m_pLocationMode->setChecked(true);
    UpdateGroup(p, true);
    OnPicked(p);
  }
  p.c.m_pPicker->setCurrentIndex(row);
  OnPicked(p);
  return true;
}

bool CWayfindDlg::ApplyPlace(const PanelRefs& p, const RememberedPlace& place) {
  if (!place.IsTyped()) {
    // Places of both panels are looked up in the source list. The catalogue index found there is
    // then turned into a row of the panel's own picker, which fails if that picker lacks the
    // entry.
    const std::optional<std::size_t> at = FindRemembered(place, m_pickers.m_source);
    return at && PickInto(p, m_pickers.m_source.Entries()[*at].m_nIndex);
  }
  // The same steps as the user's: "Coordinates" mode, then the numbers and
  // directions as they were typed.
  if (!p.c.m_pCoordinatesMode->isChecked()) {
    p.c.m_pCoordinatesMode->setChecked(true);
    UpdateGroup(p, true);
    OnPicked(p);
  }
  // Set after the change of mode, which clears both numbers. A direction that was not chosen when
  // the place was remembered becomes -1 and clears the list.
  p.lat = place.m_szLat;
  p.lon = place.m_szLon;
  p.c.m_pLatDir->SetSelection(place.m_nLatDir.value_or(-1));
  p.c.m_pLonDir->SetSelection(place.m_nLonDir.value_or(-1));
  UpdateData(false);
  MarkTypedFields(false);
  UpdateSourceDistance();
  return true;
}

bool CWayfindDlg::ApplySourcePlace(const RememberedPlace& place) { return ApplyPlace(SourceRefs(), place); }
bool CWayfindDlg::ApplyDestPlace(const RememberedPlace& place) { return ApplyPlace(DestRefs(), place); }

bool CWayfindDlg::PickSource(LocIdx index) { return PickInto(SourceRefs(), index); }
bool CWayfindDlg::PickDestination(LocIdx index) { return PickInto(DestRefs(), index); }

void CWayfindDlg::ShowCoordinate(const std::string& text, bool northSouth, CLocationCombo* list,
                                 std::string& member) {
  // An entry without this coordinate leaves the field and direction as UpdateGroup cleared them.
  if (text.empty()) return;
  // The last character is the direction and the rest the number: "42.1N" is split into 42.1 and
  // 'N', row 0 of the latitude list, and "10.5w" into 10.5 and 'W', row 1 of the longitude list. A
  // letter of the other axis gives row -1, and the number isn't shown either.
  const std::string number = FormatDist(CAtof(std::string_view(text).substr(0, text.size() - 1)));
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
  int row = -1;
  if (letter == (northSouth ? 'N' : 'E')) row = 0;
  if (letter == (northSouth ? 'S' : 'W')) row = 1;
  list->SetSelection(row);
  member = row >= 0 ? number : std::string();
}

void CWayfindDlg::OnCoordinateEdited() {
  // A pair pasted or typed into either field fills both numbers and both
  // directions; a direction letter typed with the number chooses it.
  for (PanelControls* panel : {&m_src, &m_dst}) {
    for (QLineEdit* edit : {panel->m_pLat, panel->m_pLon}) {
      // Only the field being typed into is taken apart; the others keep their texts.
      if (sender() != edit) continue;
      const std::string text = edit->text().toStdString();
      const Axis axis = edit == panel->m_pLat ? Axis::NorthSouth : Axis::EastWest;
      // The pair is looked for first, as it fills both fields; a single number with a letter
      // concerns only its own.
      if (const std::optional<TypedPair> pair = FindCoordinatePair(text)) {
        SetTyped(panel->m_pLat, panel->m_pLatDir, pair->m_lat);
        SetTyped(panel->m_pLon, panel->m_pLonDir, pair->m_lon);
      } else if (const std::optional<TypedAxis> split = SplitDirectionLetter(text, axis)) {
        SetTyped(edit, axis == Axis::NorthSouth ? panel->m_pLatDir : panel->m_pLonDir, *split);
      }
    }
  }
  const std::pair<QLineEdit*, std::string*> fields[] = {
      {m_src.m_pLat, &m_szSrcLat}, {m_src.m_pLon, &m_szSrcLon}, {m_dst.m_pLat, &m_szDstLat}, {m_dst.m_pLon, &m_szDstLon}};
  // Read straight from the four fields. UpdateData(true) would also check the cut-off and the
  // costs, and could open a message in the middle of typing.
  for (const auto& [edit, member] : fields) *member = edit->text().toStdString();
  MarkTypedFields(false);
  UpdateSourceDistance();
}

void CWayfindDlg::SetTyped(QLineEdit* edit, CLocationCombo* direction, const TypedAxis& typed) {
  // setText moves the cursor to the end, so a field that already shows the number isn't touched.
  // Without a typed direction the chosen one stays.
  if (edit->text().toStdString() != typed.m_szNumber) edit->setText(QString::fromStdString(typed.m_szNumber));
  if (typed.m_nDir) direction->SetSelection(*typed.m_nDir);
}

// Lists the fields that count now: a panel in "Location" mode shows the entry's own numbers and
// adds none. The flag tells whether both directions of the panel are chosen, so the latitude and
// longitude of one panel share it.
std::vector<CWayfindDlg::TypedField> CWayfindDlg::TypedFields() const {
  const auto directions = [](const PanelControls& c) {
    return c.m_pLatDir->currentIndex() >= 0 && c.m_pLonDir->currentIndex() >= 0;
  };
  std::vector<TypedField> fields;
  if (m_nSrcMode != 0) {
    fields.push_back({m_src.m_pLat, "Source latitude", Axis::NorthSouth, directions(m_src)});
    fields.push_back({m_src.m_pLon, "Source longitude", Axis::EastWest, directions(m_src)});
  }
  if (m_nDstMode != 0) {
    fields.push_back({m_dst.m_pLat, "Destination latitude", Axis::NorthSouth, directions(m_dst)});
    fields.push_back({m_dst.m_pLon, "Destination longitude", Axis::EastWest, directions(m_dst)});
  }
  return fields;
}

// Clears all marks, sets them anew and returns the first message that should stop a search, with
// its field in m_pFirstMarked. While the user types, markEmpty is false and an empty field isn't
// held against him; before a search it is true, and an empty number is marked if its panel has
// both directions.
std::optional<std::string> CWayfindDlg::MarkTypedFields(bool markEmpty) {
  std::optional<std::string> first;
  for (QLineEdit* edit : {m_src.m_pLat, m_src.m_pLon, m_dst.m_pLat, m_dst.m_pLon}) SetMarked(edit, QString());
  for (const TypedField& field : TypedFields()) {
    const std::string text = field.m_pEdit->text().toStdString();
    const NumberProblem problem = CheckTypedNumber(text, field.m_axis);
    if (problem == NumberProblem::None || (text.empty() && !(markEmpty && field.m_bDirections))) continue;
    const std::string message = TypedNumberMessage(field.m_szName, text, field.m_axis, problem);
    SetMarked(field.m_pEdit, QString::fromStdString(message));
    // A panel without both directions is reported by the search itself, as
    // before; its numbers count once the directions are chosen.
    if (!first && field.m_bDirections) {
      first = message;
      m_pFirstMarked = field.m_pEdit;
    }
  }
  return first;
}

void CWayfindDlg::SetMarked(QLineEdit* edit, const QString& problem) {
  const bool marked = !problem.isEmpty();
  // Updated before the early return, because a field that stays marked may have a different
  // problem now.
  edit->setToolTip(problem);
  edit->setAccessibleDescription(problem);
  if (edit->property("invalid").toBool() == marked) return;
  edit->setProperty("invalid", marked);
  // The red border depends on the invalid property, and the style sheet looks at it again only
  // when the field is polished anew.
  edit->style()->unpolish(edit);
  edit->style()->polish(edit);
}

bool CWayfindDlg::CheckTypedFields() {
  const std::optional<std::string> problem = MarkTypedFields(true);
  if (!problem) return true;
  ShowMessage(this, *problem);
  // MarkTypedFields sets this pointer together with the message it returns, so it is valid
  // whenever a message came back.
  m_pFirstMarked->setFocus();
  m_pFirstMarked->selectAll();
  return false;
}

void CWayfindDlg::OnDirectionChanged() {
  MarkTypedFields(false);
  UpdateSourceDistance();
}

// Measures from source to destination, each taken from its picked entry or else from its typed
// numbers. A picked source counts from its DeparturePoint, a picked destination from its OwnPoint,
// so the two ways between the same entries need not be equally long.
void CWayfindDlg::UpdateSourceDistance() {
  const auto typedPoint = [](const std::string& lat, const CLocationCombo* latDir, const std::string& lon,
                             const CLocationCombo* lonDir) -> std::optional<MapPoint> {
    const auto ns = Direction(latDir);
    const auto ew = Direction(lonDir);
    // Both directions are needed: a number alone doesn't tell which side of the axis it lies on.
    if (!ns || !ew) return std::nullopt;
    return ParsePoint(FormatCoord(lat, *ns, Axis::NorthSouth), FormatCoord(lon, *ew, Axis::EastWest));
  };
  const auto& locations = m_catalogue.m_aLocations;
  const LocIdx source = m_src.m_pPicker->SelectedIndex();
  const LocIdx dest = m_dst.m_pPicker->SelectedIndex();
  std::optional<MapPoint> from;
  if (source != kNoLocation && source < locations.size())
    from = DeparturePoint(locations[source]);
  else
    from = typedPoint(m_szSrcLat, m_src.m_pLatDir, m_szSrcLon, m_src.m_pLonDir);
  if (!from) return;
  std::optional<MapPoint> to;
  if (dest != kNoLocation && dest < locations.size())
    to = OwnPoint(locations[dest]);
  else
    to = typedPoint(m_szDstLat, m_dst.m_pLatDir, m_szDstLon, m_dst.m_pLonDir);
  if (!to) return;
  m_szDistFromSource = FormatDist(PointDistance(*from, *to));
  const double dx = to->lon - from->lon;
  const double dy = to->lat - from->lat;
  // No word for a difference that is not a number.
  const bool samePlace = source != kNoLocation && source == dest;
  // The same place has no heading. Two typed panels both have kNoLocation as their pick, so
  // without the test for it they would count as one place and lose their heading.
  m_szHeading = samePlace || std::isnan(dx) || std::isnan(dy) ? std::string() : std::string(CompassWord(dx, dy));
  // Only these two fields are written. UpdateData(false) would also overwrite fields the user is
  // still typing into.
  m_pDistFromSource->setText(Shown(m_szDistFromSource));
  m_pHeading->setText(Shown(m_szHeading));
}

// Keeps the entry's text and not its row or index, because those change with the file;
// ApplyTiedText finds the row again from the text at start and after a reload. Without a valid row
// the stored text stays.
void CWayfindDlg::OnTiedPicked(CLocationCombo* picker, const PickerList& entries, std::string& member) {
  const int row = picker->currentIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= entries.Size()) return;
  member = entries.Entries()[static_cast<std::size_t>(row)].m_szText;
}

void CWayfindDlg::OnTiedLifestonePicked() { OnTiedPicked(m_pTiedLifestone, m_pickers.m_tiedLifestone, m_settings.m_szTiedLifestone); }
void CWayfindDlg::OnTiedPortalPicked() { OnTiedPicked(m_pTiedPortal, m_pickers.m_tiedPortal, m_settings.m_szTiedPortal); }

}  // namespace wayfind::shell
