#pragma once
// The main window's commands, one member each, so that a missing command is a compile error.
// Each QAction's objectName is the member's name.

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QUndoGroup;
class QWidget;

struct TActions {
    QAction* actOpenROM = nullptr;
    QAction* actSaveROM = nullptr;
    QAction* actCloseROM = nullptr;
    QAction* actDistribute = nullptr;
    QAction* actBackupManager = nullptr;
    QAction* actPreferences = nullptr;
    QAction* actProperties = nullptr;
    QAction* actSetMapEditingMode = nullptr;
    QAction* actObjectEditingMode = nullptr;
    QAction* actAddEnemy = nullptr;
    QAction* actEnableGridlines = nullptr;
    QAction* actLevelMap = nullptr;
    QAction* actGoToLevel = nullptr;
    QAction* actTSAEditor = nullptr;
    QAction* actLevelSettings = nullptr;
    QAction* actPaletteEditor = nullptr;
    QAction* actSolidityEditor = nullptr;
    QAction* actDebugROMViewer = nullptr;
    QAction* actKeyboardLayout = nullptr;
    QAction* actUserGuide = nullptr;  // F1
    QAction* actAbout = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    // Areas: the select and fill tools, the clipboard, replace, stamps.
    QAction* actSelectMode = nullptr;  // S
    QAction* actFillMode = nullptr;    // F
    QAction* actCut = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QAction* actDelete = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actCancelArea = nullptr;  // Escape: the selection or the floating paste goes
    QAction* actReplace = nullptr;
    QAction* actUseAsStamp = nullptr;
    QAction* actSaveStamp = nullptr;
    QAction* actWhereUsed = nullptr;
    QAction* mnuObjectsInSelection = nullptr;
    // Compare mode.
    QAction* actCompareWith = nullptr;
    QAction* actStopComparing = nullptr;
    QAction* actNextDifference = nullptr;      // F8
    QAction* actPreviousDifference = nullptr;  // Shift+F8
    QMenu* mnuStamps = nullptr;  // the saved stamps, filled when it opens
    // Menu items that are no toolbar commands.
    QAction* mnuLaunchAssociatedEmulator = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuEnemies = nullptr;
    QAction* mnuSpecialObjects = nullptr;
    QAction* mnuVisitHomepage = nullptr;
    QAction* mnuSpriteViews[5] = {};  // mnuDefault, mnuSpriteChange1..4
    QAction* mnuZoom[4] = {};         // mnuZoom1x..mnuZoom4x, the View menu's Zoom submenu
    QAction* actZoomIn = nullptr;     // Ctrl+= and Ctrl++
    QAction* actZoomOut = nullptr;    // Ctrl+-
    QAction* actProblems = nullptr;   // View > Problems, the dockable panel
    QAction* mnuTheme[3] = {};        // View > Theme: mnuThemeSystem, mnuThemeLight, mnuThemeDark
    QAction* mnuOneScreen = nullptr;  // View > Stage Layout
    QAction* mnuWholeStage = nullptr;
};

// The commands, owned by owner; those that need an open ROM are added to romActions. Undo and redo
// follow the group's active stack.
TActions CreateEditorActions(QWidget* owner, QUndoGroup& undo, std::vector<QAction*>& romActions);
// The menu bar with its menus (the Recent submenu with five hidden items) and the toolbar's buttons.
void CreateEditorMenus(QMenuBar* bar, TActions& a, QMenu*& recent, QAction* (&recentItems)[5]);
void FillEditorToolbar(QToolBar* bar, const TActions& a);
