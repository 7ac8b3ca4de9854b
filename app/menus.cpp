// The main window's commands, menus and toolbar.

#include <QActionGroup>
#include <QDesktopServices>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/Actions.h"

#include <QUndoGroup>
#include "widgets/UiCommon.h"

namespace {

// Builds one command, parented to owner so it is deleted with owner. An empty hint makes the
// tooltip fall back to the caption and leaves the status tip empty: actDistribute passes "" and
// gets the tooltip "Distribute Hack". The action is stored in slot and also returned, so a caller
// can chain setIcon onto it.
QAction* NewAction(QWidget* owner, std::vector<QAction*>& romActions, QAction*& slot, const char* name, const QString& caption,
                   const QString& hint, const QKeySequence& key, bool needsROM) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    // An empty sequence leaves the action with no key. actSaveStamp, actCompareWith and actAbout
    // pass QKeySequence() for this.
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::ApplicationShortcut);
    // Only actions built with needsROM set go into romActions. The caller receives the list and
    // decides what to do with it.
    if (needsROM) romActions.push_back(a);
    slot = a;
    return a;
}

}  // namespace

// Creates every command that the menus and the toolbar share, and returns them in a TActions of
// raw pointers that owner owns. It has to run before CreateEditorMenus and FillEditorToolbar,
// because both read these pointers. Undo and Redo are taken from the undo group rather than built
// here.
TActions CreateEditorActions(QWidget* owner, QUndoGroup& undo, std::vector<QAction*>& romActions) {
    const QStyle* st = owner->style();
    TActions a;
    // The lambda fixes owner and romActions for each call. Inside it, the name NewAction is
    // already taken by the lambda variable being declared, so it calls ::NewAction to reach the
    // free function.
    auto NewAction = [&](QAction*& slot, const char* name, const QString& caption, const QString& hint, const QKeySequence& key,
                         bool needsROM) { return ::NewAction(owner, romActions, slot, name, caption, hint, key, needsROM); };
    NewAction(a.actOpenROM, "actOpenROM", "Open ROM", "Opens a ROM in the editor.", QKeySequence("Ctrl+O"), false)
        ->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    NewAction(a.actSaveROM, "actSaveROM", "Save ROM", "Saves the currently loaded ROM.", QKeySequence("Ctrl+S"), true)
        ->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    NewAction(a.actCloseROM, "actCloseROM", "Close ROM", "Closes the currently opened ROM.", QKeySequence("Ctrl+W"), true)
        ->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    NewAction(a.actDistribute, "actDistribute", "Distribute Hack", "", QKeySequence("Ctrl+Alt+S"), true);
    NewAction(a.actBackupManager, "actBackupManager", "Backup Manager", "", QKeySequence("Ctrl+B"), false);
    NewAction(a.actPreferences, "actPreferences", "Preferences", "Preferences", QKeySequence("Ctrl+Alt+P"), false);
    NewAction(a.actProperties, "actProperties", "File Properties", "", QKeySequence("Ctrl+R"), true);
    NewAction(a.actSetMapEditingMode, "actSetMapEditingMode", "Map Editing Mode", "Map Editing Mode", QKeySequence("F2"), true);
    NewAction(a.actObjectEditingMode, "actObjectEditingMode", "Object Editing Mode", "Object Editing Mode", QKeySequence("F3"), true);
    NewAction(a.actSelectMode, "actSelectMode", "Select Mode", "Select an area of blocks", QKeySequence("S"), true);
    NewAction(a.actFillMode, "actFillMode", "Fill Mode", "Fill connected blocks with the Left block", QKeySequence("F"), true);
    // GlyphIcon draws a letter in the given colour; these four match the four mode actions.
    a.actSetMapEditingMode->setIcon(GlyphIcon("M", QColor(0x30, 0x80, 0x30)));
    a.actObjectEditingMode->setIcon(GlyphIcon("O", QColor(0xA0, 0x40, 0x30)));
    a.actSelectMode->setIcon(GlyphIcon("S", QColor(0x30, 0x70, 0xB0)));
    a.actFillMode->setIcon(GlyphIcon("F", QColor(0xB0, 0x70, 0x20)));
    // A QActionGroup is exclusive by default, so checking one of the four editing modes unchecks
    // the other three.
    auto* modes = new QActionGroup(owner);
    for (QAction* mode : {a.actSetMapEditingMode, a.actObjectEditingMode, a.actSelectMode, a.actFillMode}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    // Keys of the map alone: letters and the clipboard's keys must reach a dialog's text boxes.
    for (QAction* key : {a.actSelectMode, a.actFillMode}) key->setShortcutContext(Qt::WindowShortcut);
    // The standard QKeySequence keys resolve to each platform's own bindings, for example Ctrl+X
    // or Cmd+X.
    NewAction(a.actCut, "actCut", "Cut", "Copies the selection and fills it with the Middle block", QKeySequence::Cut, true);
    NewAction(a.actCopy, "actCopy", "Copy", "Copies the selected blocks", QKeySequence::Copy, true);
    NewAction(a.actPaste, "actPaste", "Paste", "Places the copied blocks where you click", QKeySequence::Paste, true);
    NewAction(a.actDelete, "actDelete", "Delete", "Fills the selection with the Middle block", QKeySequence::Delete, true);
    NewAction(a.actSelectAll, "actSelectAll", "Select All", "Selects every block of the screen or stage shown", QKeySequence::SelectAll, true);
    NewAction(a.actCancelArea, "actCancelArea", "Cancel Selection", "Clears the selection or drops the floating paste", QKeySequence("Escape"), true);
    NewAction(a.actReplace, "actReplace", "Replace Block...", "Replaces every use of one block by another", QKeySequence("Ctrl+H"), true);
    NewAction(a.actUseAsStamp, "actUseAsStamp", "Use as Stamp", "The selection or the clipboard becomes the brush", QKeySequence("Ctrl+Shift+B"), true);
    NewAction(a.actSaveStamp, "actSaveStamp", "Save Stamp...", "Keeps the stamp by name", QKeySequence(), true);
    NewAction(a.actWhereUsed, "actWhereUsed", "Where Used...", "The screens and stages that use the Left block, and the unused blocks",
              QKeySequence("Ctrl+U"), true);
    // These keys are narrowed to the main window for the same reason as Select and Fill: Ctrl+C or
    // Delete typed in a dialog's text box must go to that box.
    for (QAction* key : {a.actCut, a.actCopy, a.actPaste, a.actDelete, a.actSelectAll, a.actCancelArea}) key->setShortcutContext(Qt::WindowShortcut);
    NewAction(a.actCompareWith, "actCompareWith", "Compare With...", "Shows what differs from another version: a ROM or a patch",
              QKeySequence(), true);
    // Enabled while a comparison is up, by compare mode itself.
    NewAction(a.actStopComparing, "actStopComparing", "Stop Comparing", "", QKeySequence(), false);
    // The difference keys are not in romActions, like Stop Comparing, so they keep whatever
    // enabled state is set for them elsewhere.
    NewAction(a.actNextDifference, "actNextDifference", "Next Difference", "", QKeySequence("F8"), false);
    NewAction(a.actPreviousDifference, "actPreviousDifference", "Previous Difference", "", QKeySequence("Shift+F8"), false);
    NewAction(a.actAddEnemy, "actAddEnemy", "Add New Enemy", "Add New Enemy", QKeySequence("F4"), true)
        ->setIcon(GlyphIcon("+", QColor(0xC0, 0x30, 0x30)));
    NewAction(a.actEnableGridlines, "actEnableGridlines", "Gridlines", "", QKeySequence("Shift+F5"), true);
    // Gridlines is a checkable toggle, so the menu and the toolbar button show one shared on/off
    // state.
    a.actEnableGridlines->setCheckable(true);
    a.actEnableGridlines->setIcon(GlyphIcon("#", QColor(0x50, 0x50, 0x60)));
    NewAction(a.actLevelMap, "actLevelMap", "Level Map", "", QKeySequence("Ctrl+M"), true);
    NewAction(a.actGoToLevel, "actGoToLevel", "Go To Stage...", "Go to stage...", QKeySequence("Ctrl+J"), true)
        ->setIcon(GlyphIcon("G", QColor(0x30, 0x60, 0xA0)));
    NewAction(a.actTSAEditor, "actTSAEditor", "TSA Editor", "TSA Editor", QKeySequence("Ctrl+T"), true)
        ->setIcon(GlyphIcon("T", QColor(0x70, 0x40, 0xA0)));
    NewAction(a.actLevelSettings, "actLevelSettings", "Level Settings", "", QKeySequence("Ctrl+L"), true);
    NewAction(a.actPaletteEditor, "actPaletteEditor", "Palette Editor", "Activates the palette editing dialog", QKeySequence("Ctrl+P"), true)
        ->setIcon(GlyphIcon("P", QColor(0xC0, 0x80, 0x20)));
    NewAction(a.actSolidityEditor, "actSolidityEditor", "Solidity Editor", "Solidity Editor", QKeySequence("Ctrl+Alt+L"), true)
        ->setIcon(GlyphIcon("S", QColor(0x60, 0x60, 0x60)));
    // Problems is checkable and needs no ROM, so it can be toggled even when no ROM is loaded.
    NewAction(a.actProblems, "actProblems", "Problems", "What is wrong with the ROM and its data file, and the enemy budget",
              QKeySequence("Ctrl+Shift+M"), false)
        ->setCheckable(true);
    NewAction(a.actDebugROMViewer, "actDebugROMViewer", "Debug ROM Viewer", "", QKeySequence(), true);
    NewAction(a.actKeyboardLayout, "actKeyboardLayout", "Keyboard Layout", "", QKeySequence("Ctrl+F1"), false);
    // No icon: a theme icon's lookup costs the start-up more than it gives the menu.
    NewAction(a.actUserGuide, "actUserGuide", "User Guide", "The guide to Quillborn, with pictures", QKeySequence(Qt::Key_F1), false);
    NewAction(a.actAbout, "actAbout", "About...", "", QKeySequence(), false);
    // The undo group keeps these two actions' enabled state and text in step with its active
    // stack. That is why they are not put in romActions.
    a.actUndo = undo.createUndoAction(owner, "Undo");
    a.actUndo->setObjectName("actUndo");
    a.actUndo->setShortcut(QKeySequence("Ctrl+Z"));
    a.actRedo = undo.createRedoAction(owner, "Redo");
    a.actRedo->setObjectName("actRedo");
    a.actRedo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    a.actUndo->setShortcutContext(Qt::ApplicationShortcut);
    a.actRedo->setShortcutContext(Qt::ApplicationShortcut);
    // Adding them to owner makes their keys work through the window itself, not only through the
    // Edit menu.
    owner->addAction(a.actUndo);
    owner->addAction(a.actRedo);
    // Their texts name the step they would undo; the key reference names the command.
    a.actUndo->setProperty("keyName", "Undo");
    a.actRedo->setProperty("keyName", "Redo");
    return a;
}

// Builds the menu bar from the shared actions and creates the menu-only items straight into the
// mnu fields of TActions. It also fills mnuRecent and the five recentItems that RefreshRecentMenu
// updates. bar must have a parent widget, because that widget owns the action groups and the
// key-only actions.
void CreateEditorMenus(QMenuBar* bar, TActions& a, QMenu*& mnuRecent, QAction* (&recentItems)[5]) {
    QWidget* owner = bar->parentWidget();
    bar->setObjectName("MainMenu");
    // Every top-level menu gets an object name so it can be found by objectName.
    auto menu = [&](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    // Menu-only items are created by the menu itself. They keep Qt's default window shortcut
    // context and never go into romActions.
    auto item = [](QMenu* m, QAction*& slot, const char* name, const QString& caption) {
        slot = m->addAction(caption);
        slot->setObjectName(name);
        return slot;
    };
    QMenu* file = menu("mnuFile", "&File");
    file->addAction(a.actOpenROM);
    mnuRecent = file->addMenu("Recent");
    mnuRecent->setObjectName("mnuRecent");
    // Five empty placeholders: slot i matches settings RecentFile(i) and is named mnuRecentFile0
    // to mnuRecentFile4. RefreshRecentMenu shows or hides them and fills them in.
    for (int i = 0; i < 5; ++i) {
        recentItems[i] = mnuRecent->addAction(QString());
        recentItems[i]->setObjectName(QString("mnuRecentFile%1").arg(i));
    }
    file->addAction(a.actSaveROM);
    file->addAction(a.actDistribute);
    file->addAction(a.actCloseROM);
    file->addSeparator();
    file->addAction(a.actCompareWith);
    file->addAction(a.actStopComparing);
    file->addSeparator();
    file->addAction(a.actBackupManager);
    file->addAction(a.actPreferences);
    file->addAction(a.actProperties);
    item(file, a.mnuLaunchAssociatedEmulator, "mnuLaunchAssociatedEmulator", "Launch Associated Emulator")->setShortcut(QKeySequence("F12"));
    // keyName gives the key reference a fixed name for this item, as Undo and Redo get one.
    a.mnuLaunchAssociatedEmulator->setProperty("keyName", "Launch Associated Emulator");
    file->addSeparator();
    item(file, a.mnuExit, "mnuExit", "Exit")->setShortcut(QKeySequence("Ctrl+Q"));

    QMenu* edit = menu("mnuEdit", "&Edit");
    edit->addAction(a.actUndo);
    edit->addAction(a.actRedo);
    edit->addSeparator();
    edit->addAction(a.actCut);
    edit->addAction(a.actCopy);
    edit->addAction(a.actPaste);
    edit->addAction(a.actDelete);
    edit->addAction(a.actSelectAll);
    // Objects in Selection is a checkable option that starts unchecked.
    item(edit, a.mnuObjectsInSelection, "mnuObjectsInSelection", "Objects in Selection")->setCheckable(true);
    edit->addAction(a.actReplace);
    edit->addSeparator();
    edit->addAction(a.actUseAsStamp);
    edit->addAction(a.actSaveStamp);
    edit->addAction(a.actWhereUsed);
    edit->addAction(a.actNextDifference);
    edit->addAction(a.actPreviousDifference);
    edit->addSeparator();
    edit->addAction(a.actSetMapEditingMode);
    edit->addAction(a.actObjectEditingMode);
    edit->addAction(a.actSelectMode);
    edit->addAction(a.actFillMode);
    edit->addSeparator();
    edit->addAction(a.actAddEnemy);
    // Cancel Selection sits in no menu. Adding it to owner keeps Escape active, and keyGroup files
    // it under Edit for key-only listings.
    owner->addAction(a.actCancelArea);
    a.actCancelArea->setProperty("keyGroup", "Edit");

    QMenu* view = menu("mnuView", "&View");
    item(view, a.mnuEnemies, "mnuEnemies", "Enemies")->setShortcut(QKeySequence("Shift+F2"));
    a.mnuEnemies->setCheckable(true);
    // Enemies starts hidden and Special Objects starts shown.
    a.mnuEnemies->setChecked(false);
    item(view, a.mnuSpecialObjects, "mnuSpecialObjects", "Special Objects")->setShortcut(QKeySequence("Ctrl+F3"));
    a.mnuSpecialObjects->setCheckable(true);
    a.mnuSpecialObjects->setChecked(true);
    view->addAction(a.actEnableGridlines);
    view->addSeparator();
    // The five sprite views form one exclusive group. i == 0 gives "Default" and i == 3 gives
    // "Sprite Change 3", named mnuSpriteChange3.
    auto* views = new QActionGroup(owner);
    const char* names[5] = {"mnuDefault", "mnuSpriteChange1", "mnuSpriteChange2", "mnuSpriteChange3", "mnuSpriteChange4"};
    for (int i = 0; i < 5; ++i) {
        QAction* v = item(view, a.mnuSpriteViews[i], names[i], i == 0 ? QString("Default") : QString("Sprite Change %1").arg(i));
        v->setCheckable(true);
        views->addAction(v);
    }
    // The Default view is checked at start, so the group always begins with one choice set.
    a.mnuSpriteViews[0]->setChecked(true);
    view->addSeparator();
    QMenu* layout = view->addMenu("Stage Layout");
    layout->setObjectName("mnuStageLayout");
    // One Screen and Whole Stage exclude each other, and One Screen starts checked.
    auto* layouts = new QActionGroup(owner);
    item(layout, a.mnuOneScreen, "mnuOneScreen", "One Screen");
    item(layout, a.mnuWholeStage, "mnuWholeStage", "Whole Stage");
    for (QAction* choice : {a.mnuOneScreen, a.mnuWholeStage}) {
        choice->setCheckable(true);
        layouts->addAction(choice);
    }
    a.mnuOneScreen->setChecked(true);
    // The Stamps submenu is created empty. Its pointer is kept in TActions so items can be added
    // to it outside this function.
    a.mnuStamps = view->addMenu("Stamps");
    a.mnuStamps->setObjectName("mnuStamps");
    QMenu* zoom = view->addMenu("Zoom");
    zoom->setObjectName("mnuZoom");
    auto* zooms = new QActionGroup(owner);
    // z runs from 1 to 4 and fills mnuZoom[z - 1]. For example, z = 2 gives the item "2x", named
    // mnuZoom2x, at index 1.
    for (int z = 1; z <= 4; ++z) {
        QAction* item = zoom->addAction(QString("%1x").arg(z));
        item->setObjectName(QString("mnuZoom%1x").arg(z));
        item->setCheckable(true);
        zooms->addAction(item);
        a.mnuZoom[z - 1] = item;
    }
    // Index 1 is 2x: it is the starting zoom, and Ctrl+0 returns to it from anywhere in the
    // application.
    a.mnuZoom[1]->setChecked(true);
    a.mnuZoom[1]->setShortcut(QKeySequence("Ctrl+0"));
    a.mnuZoom[1]->setShortcutContext(Qt::ApplicationShortcut);
    // Zooming in and out by key only; the submenu shows where the zoom stands.
    a.actZoomIn = new QAction("Zoom In", owner);
    a.actZoomIn->setObjectName("actZoomIn");
    // Two sequences for one action, so zooming in works both with the unshifted = key and with a
    // plus key.
    a.actZoomIn->setShortcuts({QKeySequence("Ctrl+="), QKeySequence("Ctrl++")});
    a.actZoomOut = new QAction("Zoom Out", owner);
    a.actZoomOut->setObjectName("actZoomOut");
    a.actZoomOut->setShortcut(QKeySequence("Ctrl+-"));
    // These two are in no menu, so owner holds them to keep their keys live, and keyGroup files
    // them under View.
    for (QAction* key : {a.actZoomIn, a.actZoomOut}) {
        key->setShortcutContext(Qt::ApplicationShortcut);
        key->setProperty("keyGroup", "View");
        owner->addAction(key);
    }
    QMenu* theme = view->addMenu("Theme");
    theme->setObjectName("mnuTheme");
    auto* themes = new QActionGroup(owner);
    const char* themeNames[3] = {"System", "Light", "Dark"};
    for (int i = 0; i < 3; ++i) {
        // toLatin1() makes a temporary byte array that lasts until the end of this statement, long
        // enough for item to set the name from it. The data carries the theme's plain name, for
        // example "Dark".
        QAction* t = item(theme, a.mnuTheme[i], (QString("mnuTheme") + themeNames[i]).toLatin1().constData(), themeNames[i]);
        t->setCheckable(true);
        t->setData(QString(themeNames[i]));
        themes->addAction(t);
    }
    // The System theme is checked at start.
    a.mnuTheme[0]->setChecked(true);
    view->addSeparator();
    view->addAction(a.actProblems);
    view->addAction(a.actLevelMap);
    view->addAction(a.actGoToLevel);

    QMenu* tools = menu("mnuTools", "&Tools");
    tools->addAction(a.actTSAEditor);
    tools->addAction(a.actLevelSettings);
    tools->addAction(a.actPaletteEditor);
    tools->addAction(a.actSolidityEditor);
    tools->addAction(a.actDebugROMViewer);

    QMenu* help = menu("mnuHelp", "&Help");
    help->addAction(a.actUserGuide);
    help->addAction(a.actKeyboardLayout);
    help->addSeparator();
    item(help, a.mnuVisitHomepage, "mnuVisitHomepage", "Visit Quillborn Homepage");
    help->addSeparator();
    help->addAction(a.actAbout);

    // The check-mark items show no icon in the menu.
    for (QAction* checked : {a.actSetMapEditingMode, a.actObjectEditingMode, a.actSelectMode, a.actFillMode, a.actEnableGridlines})
        checked->setIconVisibleInMenu(false);
}

// Puts a selection of the shared actions on the toolbar. They are the same QAction objects as in
// the menus, so enabled and checked states stay in step.
void FillEditorToolbar(QToolBar* tlbToolbar, const TActions& actions) {
    auto add = [&](QAction* a) {
        tlbToolbar->addAction(a);
        // widgetForAction returns the button Qt created for the action. If it is not a
        // QToolButton, the cast yields null and the button keeps its default size and name.
        if (auto* b = qobject_cast<QToolButton*>(tlbToolbar->widgetForAction(a))) {
            b->setFixedSize(25, 23);
            // mid(3) drops the "act" prefix, so actOpenROM's button is named tlbOpenROM.
            b->setObjectName("tlb" + a->objectName().mid(3));
        }
    };
    const TActions& a = actions;
    add(a.actOpenROM);
    add(a.actSaveROM);
    add(a.actCloseROM);
    tlbToolbar->addSeparator();
    add(a.actGoToLevel);
    add(a.actTSAEditor);
    add(a.actPaletteEditor);
    add(a.actSolidityEditor);
    tlbToolbar->addSeparator();
    add(a.actEnableGridlines);
    tlbToolbar->addSeparator();
    add(a.actSetMapEditingMode);
    add(a.actObjectEditingMode);
    add(a.actSelectMode);
    add(a.actFillMode);
    add(a.actAddEnemy);
}
