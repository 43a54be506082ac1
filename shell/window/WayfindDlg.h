#pragma once
// The main window: one dialog that holds every piece of state of a run.
//
// Pipeline of a run:
//  1. Load: at start-up the window reads Locations.csv into `m_catalogue`
//     (core: LoadLocations, then PrepareCatalogue derives nearest towns and
//     portal exits and builds the four sorted picker lists `m_pickers`).
//  2. Pick: the source and destination panels let the user pick a catalogue
//     entry (item data = catalogue index) or type coordinates with N/S and
//     E/W selectors; the tied lifestone and portal pickers carry the recall
//     spells. `SourceChoice()`/`DestChoice()` turn a panel into a core
//     PlaceChoice; `PickSource`/`PickDestination` pick as the user does.
//  3. Search: Find Routes pulls the screen into the members and the
//     settings `m_settings` (UpdateData, one binding table), builds a
//     SearchRequest from them and runs the core's FindRoutes; the result
//     (temporary entries and routes) is kept in `m_search` and shown by
//     OnSearchEnded. Nearby, Within and the five listings call the core's
//     queries instead.
//  4. Rows: every answer becomes a core CResultTable, shown through
//     `m_resultModel` in the six-column result list; a route is turned into
//     rows by the core's ShowRoute, chosen by the route selector.
//  5. Output: Copy and Print take the rows from the model's table and hand
//     them to the core's text forms; with the link on, every route shown also
//     goes to the clipboard in the map-viewer form.
//
// Closing pulls every value from the screen; start-up code then saves the
// settings.
//
// A new option is a field of StoredSettings (Settings.h says what else it
// needs); a new toolbar command is a row of the toolbar table (Commands.h).

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "catalogue/Place.h"
#include "results/PanelInput.h"
#include "results/PickerSearch.h"
#include "results/RecentSearches.h"
#include "results/Queries.h"
#include "results/ResultRows.h"
#include "search/Search.h"
#include "search/SearchRun.h"
#include "shell/window/Commands.h"
#include "shell/job/SearchJob.h"
#include "shell/job/SearchingDlg.h"
#include "shell/window/Settings.h"

class QAction;
class QCheckBox;
class QActionGroup;
class QPushButton;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class QDockWidget;
class QMainWindow;
class QMenu;
class QScrollArea;
class QModelIndex;
class QMenuBar;
class QMenu;
class QRadioButton;
class QTableView;
class QToolBar;

namespace wayfind::shell {

class CLocationCombo;
class CResultModel;
class CSpinButton;
class CTravelGroup;
class CViaStops;
class CWayfindDlgAutoProxy;

//! The controls of one "Source" or "Destination" group.
struct PanelControls {
  QRadioButton* m_pLocationMode = nullptr;     //!< 1000 / 1002
  QRadioButton* m_pCoordinatesMode = nullptr;  //!< 1001 / 1003
  CLocationCombo* m_pPicker = nullptr;         //!< 1004 / 1005
  QLineEdit* m_pLat = nullptr;                 //!< 1006 / 1015
  CLocationCombo* m_pLatDir = nullptr;         //!< 1008 / 1017
  QLineEdit* m_pLon = nullptr;                 //!< 1007 / 1016
  CLocationCombo* m_pLonDir = nullptr;         //!< 1009 / 1018
  QLineEdit* m_pRestrictions = nullptr;        //!< 1024 / 1026
  QLineEdit* m_pTown = nullptr;                //!< 1025 / 1027
  QLineEdit* m_pExitLat = nullptr;             //!< 1010 / 1019
  CLocationCombo* m_pExitLatDir = nullptr;     //!< 1012 / 1021
  QLineEdit* m_pExitLon = nullptr;             //!< 1011 / 1020
  CLocationCombo* m_pExitLonDir = nullptr;     //!< 1013 / 1022
  QLineEdit* m_pDescription = nullptr;         //!< 1014 / 1023
};

class CWayfindDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CWayfindDlg(QWidget* parent = nullptr);
  ~CWayfindDlg() override;

  //! Reads the locations from `path` instead of looking for Locations.csv.
  void SetLocationsFile(std::string path) { m_szLocationsFile = std::move(path); }
  //! Window start-up after the settings are read: toolbar state, locations
  //! file, pickers, counts, panels, tied pickers, result columns.
  void OnInitDialog();

  //! The action of a toolbar command (Commands.h); null for an id without one.
  QAction* Action(int commandId) const;
  //! Puts `action` on the toolbar after the button of command `afterCommand`
  //! (at the end when there is no such button) and lets its shortcut work
  //! wherever the focus is in the window.
  //! The window's menus.
  enum class WindowMenu { File, Search, View, Help };
  //! Puts `action` on the toolbar as above and into `menu` (by default the
  //! menu of command `afterCommand`, after it; the Search menu without one),
  //! so that every command has a keyboard path.
  void AddToolbarAction(QAction* action, int afterCommand = kSeparator, std::optional<WindowMenu> menu = std::nullopt);
  //! Puts `action` into a menu only (placed as for AddToolbarAction).
  void AddMenuAction(QAction* action, int afterCommand = kSeparator, std::optional<WindowMenu> menu = std::nullopt);
  QMenuBar* MenuBar() const { return m_pMenuBar; }
  //! Docks `panel` beside the controls (right by default); it never covers them.
  void DockSidePanel(QDockWidget* panel, Qt::DockWidgetArea side = Qt::RightDockWidgetArea);
  Qt::DockWidgetArea SidePanelArea(QDockWidget* panel) const;
  void SetSidePanelWidth(QDockWidget* panel, int width);
  //! Sets the source or destination panel to the loaded location `index` as
  //! the user does: "Location" mode, then the entry from the panel's list.
  //! False (nothing changes) when the list holds no such entry.
  bool PickSource(LocIdx index);
  bool PickDestination(LocIdx index);
  //! Sets a panel to a remembered place as the user does: a location by its
  //! picker text, or typed coordinates. False when the location is gone.
  bool ApplySourcePlace(const RememberedPlace& place);
  bool ApplyDestPlace(const RememberedPlace& place);
  //! What "Show on Map" on a row does (the map link sets it); unset, the action is off.
  void SetShowOnMap(std::function<void(LocIdx)> show) { m_showOnMap = std::move(show); }
  //! Swaps the source and destination panels, typed coordinates included.
  void OnSwap();
  //! The searches of "Recent", newest first.
  const std::vector<RecentSearch>& RecentSearches() const { return m_aRecent; }
  //! Sets the panels and options to recent search `i` and runs it.
  void RunRecent(std::size_t i);
  //! Member to screen (false) or screen to member (true); on a field that
  //! does not parse, shows the standard message, focuses it and returns false.
  bool UpdateData(bool saveAndValidate);
  //! False when an automation client holds the program: the window only hides.
  bool CanExit();

  const StoredSettings& SettingsValues() const { return m_settings; }
  //! Takes `settings` and shows them.
  void ApplySettingsValues(const StoredSettings& settings);

  void ResetResults();
  void AutoSizeColumns();
  void SortResults(bool byDescription);
  //! Shows route element `element` of m_search (nothing for an element out of range).
  void ShowRoute(long long element);
  //! Width of a result column in pixels; 0 while it is hidden.
  int ColumnWidth(int column) const;
  //! The end of a search: installs `result`, sets the route selector to 1 of
  //! m and shows route 1.
  void OnSearchEnded(SearchResult result);
  //! The request Find Routes hands to the search: the panels, the tied
  //! pickers and the settings.
  SearchRequest MakeSearchRequest() const;
  //! The source or destination as chosen in its panel.
  PlaceChoice SourceChoice() const;
  PlaceChoice DestChoice() const;
  //! The messages of start-up about the locations file (empty when none).
  const std::string& StartupMessage() const { return m_szStartupMessage; }
  //! The locations file read at start-up (the one asked for when none could
  //! be read; empty when none was asked for and none found).
  const std::string& LocationsPath() const { return m_szLocationsPath; }
  //! Reads the locations file again, at once or, during a search, when the
  //! search has ended. The pickers keep their entries by text where the
  //! text still exists; the results are emptied (they point into the old
  //! file); the status line says what changed. A file that cannot be read
  //! keeps the locations loaded before.
  void RequestReload();
  //! The text of the status line under the window's groups.
  QString StatusText() const;
  void ShowStatus(const QString& text);

 signals:
  //! The catalogue was replaced by a new reading of the locations file.
  void locationsReloaded();

 public:

  //! The search Find Routes runs (FindRoutes; a stand-in under test).
  void SetSearchFunction(SearchFunction search) { m_searchFunction = std::move(search); }
  bool IsSearching() const { return m_searchJob.IsRunning(); }
  //! SIGTERM, the session's save request or the bus client's release has
  //! ended the run: nobody is there to answer a message.
  bool IsEnding() const { return m_bEnding; }
  CSearchingDlg& SearchingWindow() { return m_dlgSearching; }
  //! SIGTERM or the end of the session: stops a running job, pulls the
  //! screen into the members and ends the window whatever holds it.
  void OnTerminate();
  //! The last automation hold is gone: ends the window without a new pull
  //! (the settings saved are those last pulled), after a running job has
  //! stopped.
  void OnAutomationReleased();
  //! With the link on, the rows on the clipboard in the map-viewer form.
  void ExportRowsIfLinked();

  const CCatalogue& Catalogue() const { return m_catalogue; }
  const PickerSet& Pickers() const { return m_pickers; }
  const SearchResult& Search() const { return m_search; }
  CResultModel* ResultModel() const { return m_resultModel; }
  //! The via stops Find Routes passes.
  const CViaStops& ViaStops() const;

  //! The record of `entry` when it is a portal read from the file, else null.
  const CLocation* LoadedPortal(LocIdx entry) const;
  //! Puts the loaded portal `entry` on the avoid list, or takes it off.
  void SetPortalAvoided(LocIdx entry, bool avoided);
  //! "Avoid This Portal" or "Use This Portal Again" for `entry` into `menu`
  //! when it is a loaded portal; nothing otherwise. Every context menu of a
  //! row or picker that shows a location takes these.
  void AddPortalActions(QMenu& menu, LocIdx entry);
  //! The count of portals the travel rules on screen leave out.
  std::size_t LeftOutCount() const;

 public slots:
  void OnFindRoutes();
  void OnNearby();
  void OnWithin();
  //! The nearest locations of the kind on the toolbar by travel from the
  //! source, each a route the selector steps through; the destination
  //! follows the route shown.
  void OnNearestByTravel();
  //! The destination becomes the last via stop.
  void OnAddVia();
  void OnListTowns();
  void OnListOutposts();
  void OnListMeetingHalls();
  void OnListLifestones();
  void OnListPortals();
  void OnCopy();
  void OnPrint();
  void OnToggleLink();
  void OnExit();
  void OnAbout();

  void OnSourceMode();
  void OnDestMode();
  void OnSourcePicked();
  void OnDestPicked();
  void OnCoordinateEdited();
  void OnDirectionChanged();
  void OnTiedLifestonePicked();
  void OnTiedPortalPicked();
  void OnRouteNumberChanged();
  //! The travel rules or what they judge changed: the count is shown again.
  void OnTravelRulesChanged();
  void OnAvoidedPortals();
  void OnResultContextMenu(const QPoint& pos);
  void OnResultDoubleClicked(const QModelIndex& index);
  //! The entry of result row `row` (kNoLocation for none).
  LocIdx RowEntry(int row) const;
  //! The actions on result row `entry`, one place for every row action:
  //! Set as Source, Set as Destination, Copy Coordinates, Show on Map, then
  //! the travel rules' portal actions.
  void FillRowMenu(QMenu& menu, LocIdx entry);
  //! The place a result row stands for: a loaded location by its picker
  //! text, a temporary one (typed coordinates) by its coordinates.
  RememberedPlace PlaceOfEntry(LocIdx entry) const;
  //! Shows "No locations found." over the list while a query's list is empty.
  void ShowEmptyNote(bool shown);

 public:
  //! The settings and options the controls show (see Settings.h).
  StoredSettings m_settings;

  // Members shown by the controls, in the order of the field exchange.
  std::string m_szSrcDescription, m_szDstDescription;
  int m_nSrcMode = 0, m_nDstMode = 0;
  std::string m_szDstRestrictions, m_szDstTown, m_szSrcRestrictions, m_szSrcTown;
  std::string m_szDstExitLat, m_szDstExitLon, m_szDstLat, m_szDstLon;
  std::string m_szSrcExitLat, m_szSrcExitLon, m_szSrcLat, m_szSrcLon;
  int m_nTotal = 0, m_nPortals = 0, m_nTowns = 0;
  std::string m_szOrigDistance, m_szRouteDistance, m_szSavings;
  int m_nRouteCount = 1, m_nRouteNumber = 1;
  std::string m_szDistFromSource;
  std::string m_szHeading;

  //! Back-link of the automation object; non-null while a client holds the program.
  CWayfindDlgAutoProxy* m_pAutoProxy = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void accept() override;
  void reject() override;

 private:
  struct PanelRefs;
  struct Binding;

  void CreateControls();
  void ConnectTravel();
  void ConnectRows();
  //! The kind picker of Nearest by Travel, "Add Via" and the via stops.
  void CreateTravelQueries();
  Listing NearestKindChosen() const;
  //! A context menu of the actions AddPortalActions gives, at `global`.
  void ShowPortalMenu(LocIdx entry, const QPoint& global);
  void CreateToolBar();
  void CreateBindings();
  bool RejectField(QLineEdit* edit, const char* message);
  void ConnectControls();
  void CloseWindow();
  bool IsInResultArea(const QWidget* widget) const;

  //! A typed number field of a panel in "Coordinates" mode.
  struct TypedField {
    QLineEdit* m_pEdit;
    const char* m_szName;  //!< "Source latitude" and the like
    Axis m_axis;
    bool m_bDirections;  //!< both direction lists of its panel have a choice
  };
  std::vector<TypedField> TypedFields() const;
  void SetTyped(QLineEdit* edit, CLocationCombo* direction, const TypedAxis& typed);
  //! Marks the typed fields that cannot be used (empty ones only when
  //! `markEmpty`); the message for the first of them, if any.
  std::optional<std::string> MarkTypedFields(bool markEmpty);
  void SetMarked(QLineEdit* edit, const QString& problem);
  //! False, after saying which field is wrong, when a typed field cannot be used.
  bool CheckTypedFields();
  void LoadLocationsFile();
  void ReloadLocations();
  //! Selects the entry of `text` in a panel's picker (the first entry when
  //! the text is gone) and shows it; a panel in coordinates mode keeps its
  //! typed numbers.
  void RestorePick(const PanelRefs& panel, const PickerList& entries, const std::string& text);
  void FillPickers();
  void ApplyTiedText(CLocationCombo* picker, const PickerList& entries, const std::string& text);

  PanelRefs SourceRefs();
  PanelRefs DestRefs();
  void UpdateGroup(const PanelRefs& panel, bool resetPicker);
  void OnPicked(const PanelRefs& panel);
  bool PickInto(const PanelRefs& panel, LocIdx index);
  bool ApplyPlace(const PanelRefs& panel, const RememberedPlace& place);
  //! Start-up: the saved source and destination, or two different towns.
  void RestorePlaces();
  //! The panels and the window's size and place into the settings, to be
  //! restored next run.
  void NoteForNextRun();
  //! Start-up: the saved size and place, or a first size that shows a long route.
  void PlaceAtStart();
  //! A search about to run: the last places and the front of "Recent".
  void NoteSearch();
  void CreateRecentMenu();
  void CreateMenuBar();
  //! The result group and list fill the body beyond the other controls.
  void LayOutResults();
  //! Jumps: the Route Cost and jumps of route `element` of m_search, shown
  //! while the search had a cost or Jump Choices, hidden otherwise.
  void ShowRouteJumps(std::size_t element);
  //! The Jump Choices front above the list, one button per route; hidden
  //! unless the search was one of Jump Choices.
  void ShowJumpFront();
  //! Whether both cost fields hold a cost (a number, finite, 0 or more).
  bool CostFieldsValid() const;
  void FitLastColumn();
  void RebuildRecentMenu();
  void UpdateSourceGroup(bool resetPicker);
  void UpdateDestGroup(bool resetPicker);
  void ShowCoordinate(const std::string& text, bool northSouth, CLocationCombo* list, std::string& member);
  void UpdateSourceDistance();
  void OnTiedPicked(CLocationCombo* picker, const PickerList& entries, std::string& member);

  //! The end of every query command: the rows, the route selector at 1 of 1.
  void ShowQueryTable(CResultTable table);
  void RunListing(Listing kind);
  //! The end of Nearby and Within: their message, or their rows.
  void ShowOutcome(QueryOutcome outcome);
  void ConnectSearchJob();
  //! Starts the idle wait that frees the memory kept for the next search
  //! again (never while a search runs).
  void RestartSpareTimer();
  void OnSearchJobEnded();
  //! A close asked for while a job runs stops the job and waits for its end.
  // In rising precedence: a later, stronger request replaces a weaker one.
  enum class PendingClose { None, Close, Release, Terminate };
  bool DeferCloseWhileSearching(PendingClose kind);

  bool m_bInitialized = false;
  std::string m_szLocationsFile;
  std::string m_szStartupMessage;
  std::vector<Binding> m_aBindings;
  CCatalogue m_catalogue;
  PickerSet m_pickers;
  //! The search of the source, destination, tied lifestone and tied portal pickers.
  std::array<PickerSearch, 4> m_aPickerSearch;
  std::vector<RecentSearch> m_aRecent;
  QAction* m_pRecentAction = nullptr;
  QMenu* m_pRecentMenu = nullptr;
  QAction* m_pSwapAction = nullptr;
  QMenuBar* m_pMenuBar = nullptr;
  QLabel* m_pEmptyNote = nullptr;  //!< "No locations found." over the list
  std::function<void(LocIdx)> m_showOnMap;
  std::map<WindowMenu, QMenu*> m_menus;
  QPointer<QWidget> m_pFocusBeforeSearch;
  std::vector<int> m_aIconOf;  //!< icon index of every loaded record
  //! Temporary entries and found routes of the last command.
  SearchResult m_search;
  std::atomic<bool> m_bCancelSearch{false};
  // The job reads m_catalogue and m_bCancelSearch: it is declared after them
  // so that it is stopped and joined before they go.
  SearchFunction m_searchFunction = wayfind::FindRoutes;
  CSearchingDlg m_dlgSearching;
  CSearchJob m_searchJob;
  //! Runs out once the window has been idle for kSpareIdleMs after a search
  //! or a dropped result: the memory kept for the next search is freed.
  QTimer* m_pSpareTimer = nullptr;
  static constexpr int kSpareIdleMs = 30'000;
  PendingClose m_pendingClose = PendingClose::None;
  //! SIGTERM or the session's save request has come: no field message.
  bool m_bEnding = false;
  std::string m_szLocationsPath;
  //! A reload was asked for during a search (it runs when the search ends)
  //! or while a message or dialog was open (it is tried again).
  bool m_bReloadPending = false;
  static constexpr int kReloadRetryMs = 250;
  //! A reload is showing its pickers: a field that does not parse keeps its
  //! value without a message (nobody asked for this field exchange).
  bool m_bReloading = false;

  QToolBar* m_wndToolBar = nullptr;
  std::map<int, QAction*> m_actions;
  PanelControls m_src, m_dst;
  CLocationCombo* m_pTiedLifestone = nullptr;  //!< 1076
  CLocationCombo* m_pTiedPortal = nullptr;     //!< 1077
  QLineEdit *m_pTotal = nullptr, *m_pTowns = nullptr, *m_pPortals = nullptr;
  QCheckBox *m_pQuickSearch = nullptr, *m_pUseTowns = nullptr, *m_pUseTiedLifestone = nullptr,
            *m_pUseTiedPortal = nullptr;
  QLineEdit* m_pCutOff = nullptr;  //!< 1040
  CSpinButton* m_pCutOffSpin = nullptr;  //!< 1041
  QSpinBox* m_pMaxRoutes = nullptr;  //!< "Keep at most"; 0 reads "No limit"
  QCheckBox *m_pShowTowns = nullptr, *m_pShowLifestones = nullptr, *m_pShowPortals = nullptr,
            *m_pShowPortalExits = nullptr, *m_pShowRest = nullptr;
  QLineEdit *m_pDistFromSource = nullptr, *m_pHeading = nullptr;
  QLineEdit* m_pRouteNumber = nullptr;  //!< 1038
  CSpinButton* m_pRouteSpin = nullptr;     //!< 1039
  QLineEdit* m_pRouteCount = nullptr;   //!< 1037
  QLineEdit *m_pOrigDistance = nullptr, *m_pRouteDistance = nullptr, *m_pSavings = nullptr;
  CTravelGroup* m_pTravel = nullptr;
  QActionGroup* m_pNearestKinds = nullptr;  //!< the kinds of Nearest by Travel
  QPushButton* m_pAddVia = nullptr;
  CViaStops* m_pViaStops = nullptr;
  //! The routes shown are Nearest by Travel's: each has its own target.
  bool m_bNearestAnswer = false;
  QLabel* m_pRouteCostLabel = nullptr;
  QLineEdit* m_pRouteCost = nullptr;  //!< "Route Cost:", while a cost is set
  QLabel* m_pRouteJumps = nullptr;    //!< "3 jumps", while a cost or Jump Choices is on
  QScrollArea* m_pJumpFront = nullptr;  //!< the Jump Choices front above the list
  QWidget* m_pJumpFrontRow = nullptr;   //!< its row of entries
  //! The costs and Jump Choices of the search whose routes are shown.
  TravelRules m_searchTravel;
  bool m_bSearchJumpChoices = false;
  QTableView* m_pResults = nullptr;  //!< 1035
  QWidget* m_pResultGroup = nullptr;  //!< the "Results" group
  QWidget* m_pBody = nullptr;          //!< every group, at its place
  QMainWindow* m_pDockHost = nullptr;  //!< holds the body and the docked side panels
  QMargins m_resultMargins;            //!< of the result group in the body
  QMargins m_listMargins;              //!< of the result list in its group
  QLineEdit* m_pFirstMarked = nullptr;  //!< the first field MarkTypedFields marked
  QLabel* m_pStatus = nullptr;
  CResultModel* m_resultModel = nullptr;
};

}  // namespace wayfind::shell
