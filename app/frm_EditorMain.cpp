/*
 * Builds the editor's main window out of its parts, ties them to the shared TEditorContext and
 * passes window-system events on to them. The constructor makes the parts in dependency order,
 * each taking c_ and the parts made before it. It then makes the actions, menus and toolbar,
 * connects each part's commands, and only after that reads the settings to restore theme, toggles
 * and zoom and to centre the window. Compare mode and the Problems panel learn of document changes
 * through the file commands' documentChanged signal. Closing, drops and an application-wide key
 * filter for Page Up and Page Down are handled here and handed to the parts.
 */
#include "app/frm_EditorMain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>

#include "app/StartPage.h"
#include "app/Theme.h"
#include "app/launchers.h"
#include "dialogs/frm_TSAEditor.h"
#include "widgets/UiCommon.h"

// False keeps the Debug ROM Viewer's menu item hidden; the constructor reads it at start-up.
const bool DebugBuild = false;

// The initialiser list follows the members' declaration order, and each part receives references
// to c_ and to parts built before it: files_ needs view_ and edits_, and dialogs_ needs files_.
// Reordering the members would hand a part an unbuilt object. The public references bind to fields
// of view_ and c_, so they follow those fields for as long as the parts live.
TfrmEditorMain::TfrmEditorMain(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent),
      view_(std::make_unique<TViewPart>(c_)),
      edits_(std::make_unique<TEditCommands>(c_, *view_)),
      files_(std::make_unique<TFileCommands>(c_, *view_, *edits_)),
      dialogs_(std::make_unique<TDialogCommands>(c_, *view_, *files_)),
      compare_(std::make_unique<TCompareCommands>(c_, *view_)),
      problems_(std::make_unique<TProblemsPart>(c_, *view_)),
      imgScreen(view_->imgScreen),
      imgTiles(view_->imgTiles),
      scrLevel(view_->scrLevel),
      scrLevelV(view_->scrLevelV),
      scrTiles(view_->scrTiles),
      tlbToolbar(view_->tlbToolbar),
      StatusPanels(view_->StatusPanels),
      State(c_.State),
      WorldView(view_->WorldView),
      EnemyView(view_->EnemyView),
      TSAEditor(c_.TSAEditor) {
    c_.Window = this;
    c_.ProgramFolder = programFolder;
    // The paths are derived from the executable's folder; PrepareUserFolders and the settings
    // object below both read them from c_.Paths.
    c_.Paths = TAppPaths::For(Std(programFolder));
    setObjectName("frmEditorMain");
    // A fixed frame with the system menu and a minimise box, no maximise (the whole-stage layout adds it).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Without this, dragEnterEvent and dropEvent below never receive file drops.
    setAcceptDrops(true);
    view_->CreateControls();
    // The actions are stored once in c_.Act, and the menus and toolbar built on the next lines are
    // filled from them.
    c_.Act = CreateEditorActions(this, c_.UndoGroup, c_.RomActions);
    CreateEditorMenus(menuBar(), c_.Act, c_.Recent, c_.RecentItems);
    FillEditorToolbar(view_->tlbToolbar, c_.Act);
    // Exit goes through close(), so closeEvent's check for unsaved changes applies to it just as
    // it does to the title bar's close button.
    connect(c_.Act.mnuExit, &QAction::triggered, this, &QWidget::close);
    view_->ConnectCommands();
    edits_->ConnectCommands();
    files_->ConnectCommands();
    dialogs_->ConnectCommands();
    compare_->ConnectCommands();
    problems_->ConnectCommands();
    // Compare mode and the Problems panel follow the document that the file commands open or close
    // through this signal, not through direct calls.
    connect(files_.get(), &TFileCommands::documentChanged, compare_.get(), &TCompareCommands::DocumentChanged);
    connect(files_.get(), &TFileCommands::documentChanged, problems_.get(), &TProblemsPart::DocumentChanged);
    // Each theme action carries its theme name in data(). The lambda captures the action itself,
    // so it passes its own name.
    for (QAction* theme : c_.Act.mnuTheme)
        connect(theme, &QAction::triggered, this, [this, theme] { SetTheme(theme->data().toString()); });
    // The title follows every gesture, also while a drag's step is still open.
    for (auto signal : {&TViewPart::screenPressed, &TViewPart::screenMoved, &TViewPart::screenReleased, &TViewPart::pickerPressed})
        connect(view_.get(), signal, this, [this] { ::RefreshTitle(c_); });

    // Start-up.
    if (!DebugBuild) c_.Act.actDebugROMViewer->setVisible(false);
    // The folders are prepared before the settings are loaded, and a failure is reported only once
    // c_.Settings exists. The rest of the constructor dereferences c_.Settings whether or not the
    // folders could be made.
    const bool prepared = c_.Paths.PrepareUserFolders();
    c_.Settings = std::make_unique<TEditorConfig>(c_.Paths);
    if (!prepared)
        TPrompter::Current().Error(this, "The folders for your settings and data files cannot be made: \"" + Q(c_.Paths.SettingsFile) + "\".");
    if (c_.Settings->LastSaveFailed()) ReportSettingsNotSaved(c_);
    // For "System" nothing is applied. Any other stored name goes through SetTheme, which finds
    // that name already stored and so does not set it again.
    if (c_.Settings->Theme() != "System") SetTheme(Q(c_.Settings->Theme()));
    // This also runs for "System", which SetTheme skipped, so the checked menu entry always
    // matches the stored name.
    for (QAction* theme : c_.Act.mnuTheme) theme->setChecked(theme->data().toString() == Q(c_.Settings->Theme()));
    // The start page is created here because its signals are connected on the next lines to
    // actOpenROM, actUserGuide and the window's own slots.
    view_->CreateStartPage();
    connect(view_->StartPage, &TStartPage::openROM, c_.Act.actOpenROM, &QAction::trigger);
    connect(view_->StartPage, &TStartPage::openDemo, this, &TfrmEditorMain::OpenDemo);
    connect(view_->StartPage, &TStartPage::openRecent, this, [this](int slot) {
        try {
            files_->OpenRecent(slot);
        } catch (const std::exception& e) {
            // The exception stops here, so a failed open from the start page is reported in a
            // message box instead of propagating out of the slot.
            TPrompter::Current().Error(this, Q(e.what()));
        }
    });
    connect(view_->StartPage, &TStartPage::readGuide, c_.Act.actUserGuide, &QAction::trigger);
    // No document is open yet, so the commands and the editing that need a ROM start disabled.
    EnableROMActions(c_, false);
    view_->EnableEditing(false);
    setWindowTitle(ApplicationTitle);
    RefreshRecentMenu(c_);
    ::UpdateEmulatorMenuItem(c_);
    ::RefreshTitle(c_);
    c_.Act.actEnableGridlines->setChecked(c_.Settings->ShowGridlines());
    // The objects-in-selection choice is held in both the menu check and c_.State. Both are set
    // from the same setting so they agree from the start.
    c_.Act.mnuObjectsInSelection->setChecked(c_.Settings->ObjectsInSelection());
    c_.State.ObjectsInSelection = c_.Settings->ObjectsInSelection();
    view_->NormalLayout();
    // The zoom of the last session, or the largest below it that fits this screen.
    int zoom = c_.Settings->Zoom();
    while (zoom > 1 && !view_->ZoomFits(zoom)) --zoom;
    // For example, with a stored zoom of 4 on a screen that fits only 2, ZoomFits fails for 4 and
    // 3 and the loop stops at 2. A zoom of 1 is taken without a check.
    view_->SetZoom(zoom);
    if (c_.Settings->WholeStage()) view_->SetWholeStage(true);
    // Centred on the screen at start.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    // This filters the events of the whole application, not only this window's, so Page Up and
    // Page Down are also caught while the TSA editor is active. The filter is removed in the
    // destructor.
    qApp->installEventFilter(this);
}

TfrmEditorMain::~TfrmEditorMain() {
    // The filter goes before anything else, because eventFilter uses c_ and view_, which are torn
    // down afterwards.
    qApp->removeEventFilter(this);
    // The document is released through the file commands while every part still exists.
    files_->SetDocument(nullptr);
}

void TfrmEditorMain::OpenDemo() {
    // An installed demo is read-only: the user edits and saves a copy of their own, made once.
    QString demo = Q(c_.Paths.DemoROM);
    const QString copy = Q(c_.Paths.DemoCopy);
    // When both paths are equal, the demo is opened in place. Otherwise an existing copy is
    // reused, so edits saved to it last across sessions. A copy is made only when none exists, and
    // a failed copy ends the command with a message.
    if (copy != demo) {
        if (!QFileInfo::exists(copy) && !QFile::copy(demo, copy)) {
            TPrompter::Current().Error(this, "The demo ROM cannot be copied to \"" + copy + "\".");
            return;
        }
        // The owner's write bit is added on every open, including to a copy made earlier, so the
        // copy can be saved.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        demo = copy;
    }
    try {
        // The ROM opens with the data file from the settings and automatic type checking switched
        // on. Anything the open throws is shown here, not passed back to the start page's signal.
        files_->OpenROM(demo, Q(c_.Settings->DataFilePath()), true);
    } catch (const std::exception& e) {
        TPrompter::Current().Error(this, Q(e.what()));
    }
}

void TfrmEditorMain::SetTheme(const QString& name) {
    ApplyTheme(name);
    // The name is written to the settings only when it differs from the stored one. When called
    // with the stored name, the theme is applied but the settings are left as they were.
    if (Q(c_.Settings->Theme()) != name) c_.Settings->SetTheme(Std(name));
    for (QAction* theme : c_.Act.mnuTheme) theme->setChecked(theme->data().toString() == Q(c_.Settings->Theme()));
    // The status bar's and the window's widths follow the style's fonts and frames.
    view_->FitStatusPanels();
}

void TfrmEditorMain::closeEvent(QCloseEvent* e) {
    // CloseROM(true) handles any unsaved document. When it returns false, the close is ignored and
    // the window keeps its document and its unsaved settings.
    if (!files_->CloseROM(true)) {
        e->ignore();
        return;
    }
    // Settings are saved only after the ROM has closed, and only when they changed. A failed save
    // is reported, but the window still closes.
    if (c_.Settings->Modified() && !c_.Settings->SaveSettings()) ReportSettingsNotSaved(c_);
    e->accept();
}

void TfrmEditorMain::dragEnterEvent(QDragEnterEvent* e) {
    // Any drag carrying URLs is accepted while no modal dialog is open. Whether the files are
    // usable is decided only on drop, by DropFiles.
    if (e->mimeData()->hasUrls() && QApplication::activeModalWidget() == nullptr) e->acceptProposedAction();
}

void TfrmEditorMain::dropEvent(QDropEvent* e) {
    // The drop is accepted only when DropFiles reports that it took the files.
    if (files_->DropFiles(e->mimeData()->urls())) e->acceptProposedAction();
}

void TfrmEditorMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The base class handles the event first, and then the view is told of the new size.
    view_->WindowResized();
}

bool TfrmEditorMain::eventFilter(QObject* watched, QEvent* e) {
    // The window sees Page Up and Page Down before any control, so a focused scroll bar never pages; the TSA
    // editor is a companion of the stage shown, so paging there moves the main window's place too.
    const bool tsaActive = c_.TSAEditor && c_.TSAEditor->isActiveWindow();
    // Only key presses count, and only while this window or the TSA editor is the active one. Keys
    // for any other window pass through untouched.
    if (e->type() == QEvent::KeyPress && (isActiveWindow() || tsaActive)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // While a modal dialog is open, the paging keys go to that dialog.
        if ((k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) && QApplication::activeModalWidget() == nullptr) {
            // With no document the key is still consumed, so it never pages a focused scroll bar.
            // Otherwise the view decides, and a key it does not handle goes on to its target.
            if (!c_.Doc) return true;
            return view_->HandlePageKey(k->key(), k->modifiers());
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---------------------------------------------------------------- after the dialogs, for the tests

void PaletteEditorClosed(TfrmEditorMain& window, const TfrmPaletteEditor& dialog, bool ok) { window.Dialogs().PaletteEditorClosed(dialog, ok); }
void SolidityEditorClosed(TfrmEditorMain& window, const TfrmSolidityEditor& dialog, bool ok) {
    window.Dialogs().SolidityEditorClosed(dialog, ok);
}
void LevelSettingsClosed(TfrmEditorMain& window, TfrmLevelSettings& dialog, bool ok) { window.Dialogs().LevelSettingsClosed(dialog, ok); }
