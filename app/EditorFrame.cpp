/*
 * Builds the main window and keeps its size, views, status bar and menus consistent with the zoom,
 * the layout and whether a document is open. The constructor creates the controls, then the
 * actions, menus and toolbar, then the settings, and only then the states that read them. All
 * sizing flows from zoom_ and tall_: SetZoom clamps and stores the zoom, rescales both views and
 * the TSA editor, and calls ApplyLayout. ApplyLayout places every control from TViewLayout, fixes
 * the window's size and ends in FitStatusPanels. ZoomFits checks the tall layout against the
 * screen's available area, and the zoom commands use it.
 */
#include "app/EditorFrame.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "app/ViewLayout.h"
#include "dialogs/frm_TSAEditor.h"
#include "widgets/UiCommon.h"

// Fixed at false, so the debug ROM viewer command is hidden at every start.
const bool DebugBuild = false;

TEditorFrame::TEditorFrame(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), programFolder_(programFolder), paths_(TAppPaths::For(Std(programFolder))) {
    setObjectName("frmEditorMain");
    // A fixed frame with the system menu and a minimise box, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    CreateControls();
    act_ = CreateEditorActions(this, undoGroup_, romActions_);
    CreateEditorMenus(menuBar(), act_, mnuRecent, recentItems_);
    FillEditorToolbar(tlbToolbar, act_);
    connect(act_.mnuExit, &QAction::triggered, this, &QWidget::close);
    for (int z = 1; z <= 4; ++z) connect(act_.mnuZoom[z - 1], &QAction::triggered, this, [this, z] { SetZoom(z); });
    connect(act_.actZoomIn, &QAction::triggered, this, [this] {
        // Zoom in stops at 4 and also when the next zoom would not fit the screen.
        if (zoom_ < 4 && ZoomFits(zoom_ + 1)) SetZoom(zoom_ + 1);
    });
    connect(act_.actZoomOut, &QAction::triggered, this, [this] {
        if (zoom_ > 1) SetZoom(zoom_ - 1);
    });

    // Start-up.
    if (!DebugBuild) act_.actDebugROMViewer->setVisible(false);
    // The folders are prepared before the settings object is made; the settings are still made
    // when this fails, and the error follows.
    const bool prepared = paths_.PrepareUserFolders();
    settings_ = std::make_unique<TEditorConfig>(paths_);
    if (!prepared)
        TPrompter::Current().Error(this, "The folders for your settings and data files cannot be made: \"" + Q(paths_.SettingsFile) + "\".");
    if (settings_->LastSaveFailed()) ReportSettingsNotSaved();
    // Comes after the settings exist because it updates the emulator item from them; the views
    // stay hidden until a ROM is open.
    EnableEditing(false);
    setWindowTitle(ApplicationTitle);
    RefreshRecentMenu();
    UpdateEmulatorMenuItem();
    RefreshTitle();
    act_.actEnableGridlines->setChecked(settings_->ShowGridlines());
    // The first call always lays out, because laidOut_ starts false.
    NormalLayout();
    // The zoom of the last session, or the largest below it that fits this screen.
    int zoom = settings_->Zoom();
    while (zoom > 1 && !ZoomFits(zoom)) --zoom;
    // For example, a saved zoom of 4 on a screen where only 3 fits starts at 3.
    SetZoom(zoom);
    // Centred on the screen at start.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TEditorFrame::~TEditorFrame() = default;

void TEditorFrame::CreateControls() {
    client_ = new QWidget(this);
    client_->setObjectName("client");
    setCentralWidget(client_);

    tlbToolbar = new QToolBar(client_);
    tlbToolbar->setObjectName("tlbToolbar");
    tlbToolbar->setIconSize(QSize(16, 16));
    tlbToolbar->setMovable(false);
    // Sized for the normal layout at zoom 2, the default of zoom_; ApplyLayout resizes it once the
    // real zoom is known.
    tlbToolbar->setGeometry(0, 0, TViewLayout::For(2, false).ClientWidth, TViewLayout::ToolbarHeight);

    imgScreen = new TImageView(client_, 2);
    imgScreen->setObjectName("imgScreen");
    imgScreen->setCursor(Qt::CrossCursor);
    scrLevelV = new QScrollBar(Qt::Vertical, client_);
    scrLevelV->setObjectName("scrLevelV");
    scrLevel = new QScrollBar(Qt::Horizontal, client_);
    scrLevel->setObjectName("scrLevel");
    imgTiles = new TImageView(client_, 2);
    imgTiles->setObjectName("imgTiles");
    scrTiles = new QScrollBar(Qt::Vertical, client_);
    scrTiles->setObjectName("scrTiles");
    scrTiles->setRange(0, 255);
    for (QScrollBar* bar : {scrLevel, scrLevelV, scrTiles}) {
        // Steps of one, so each click or page moves one position.
        bar->setPageStep(1);
        bar->setSingleStep(1);
    }

    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(TViewLayout::StatusBarHeight);
    const Qt::Alignment align[3] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[i]->setAlignment(align[i]);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(StatusPanels[i]);
    }
}

void TEditorFrame::ApplyLayout(bool tall) {
    tall_ = tall;
    const TViewLayout l = TViewLayout::For(zoom_, tall);
    imgScreen->setGeometry(l.Screen);
    scrLevelV->setGeometry(l.ScreenBarV);
    scrLevel->setGeometry(l.ScreenBarH);
    imgTiles->setGeometry(l.Picker);
    scrTiles->setGeometry(l.PickerBar);
    tlbToolbar->resize(l.ClientWidth, TViewLayout::ToolbarHeight);
    const int menuHeight = menuBar()->sizeHint().height();
    // The client area leaves out the status bar, which has a fixed height; the window adds the
    // menu bar's height on top.
    client_->setFixedSize(l.ClientWidth, l.ClientHeight - TViewLayout::StatusBarHeight);
    // A fixed size, so the window changes size only through ApplyLayout.
    setFixedSize(l.ClientWidth, menuHeight + l.ClientHeight);
    FitStatusPanels();
}

void TEditorFrame::NormalLayout() {
    // After the first call, this does nothing unless the window is in the tall layout.
    if (tall_ || !laidOut_) ApplyLayout(false);
    laidOut_ = true;
}

void TEditorFrame::TallLayout() {
    if (!tall_) ApplyLayout(true);
}

QSize TEditorFrame::WindowSizeAt(int zoom) const {
    // The taller of the two layouts, with the frame the window manager adds.
    const TViewLayout l = TViewLayout::For(zoom, true);
    // The margin the window manager adds around the client geometry, taken from the window as it
    // is now.
    const QSize frame = frameGeometry().size() - geometry().size();
    return QSize(l.ClientWidth, menuBar()->sizeHint().height() + l.ClientHeight) + frame;
}

bool TEditorFrame::ZoomFits(int zoom) const {
    const QScreen* s = screen();
    // With no screen known, every zoom counts as fitting.
    if (!s) return true;
    const QSize size = WindowSizeAt(zoom), room = s->availableGeometry().size();
    return size.width() <= room.width() && size.height() <= room.height();
}

void TEditorFrame::SetZoom(int zoom) {
    zoom_ = std::clamp(zoom, TEditorConfig::MinZoom, TEditorConfig::MaxZoom);
    // The setting is written only when the zoom changes.
    if (settings_->Zoom() != zoom_) settings_->SetZoom(zoom_);
    act_.mnuZoom[zoom_ - 1]->setChecked(true);
    imgScreen->SetScale(zoom_);
    imgTiles->SetScale(zoom_);
    // The QPointer is null once the TSA editor has closed.
    if (TSAEditor) TSAEditor->SetZoom(zoom_);
    ApplyLayout(tall_);
    UpdateZoomItems();
    // A window grown by the zoom is moved back inside the screen's available area.
    if (const QScreen* s = screen(); s && isVisible()) {
        const QRect room = s->availableGeometry();
        const QRect frame(frameGeometry().topLeft(), size() + (frameGeometry().size() - geometry().size()));
        // Keeps the frame inside the available area. For example, with room from 0 to 1919 and a
        // frame 1000 wide at x 1200, min(1200, 920) gives 920. A frame wider than the room ends at
        // room.left().
        const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
        const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
        if (x != frame.left() || y != frame.top()) move(x, y);
    }
}

void TEditorFrame::UpdateZoomItems() {
    // The current zoom stays enabled even when it no longer fits, so its checked item is not
    // greyed out.
    for (int z = 1; z <= 4; ++z) act_.mnuZoom[z - 1]->setEnabled(z == zoom_ || ZoomFits(z));
    act_.actZoomIn->setEnabled(zoom_ < 4 && ZoomFits(zoom_ + 1));
    act_.actZoomOut->setEnabled(zoom_ > 1);
}

void TEditorFrame::FitStatusPanels() {
    const int width = TViewLayout::For(zoom_, tall_).ClientWidth;
    // With no document, only the first panel is shown, and it takes the whole width.
    if (!doc_) {
        StatusPanels[0]->setFixedWidth(width);
        return;
    }
    // The stage panel as wide as its longest text needs; the data file's name takes what is left of
    // the window's width.
    const int room = width - 2 * statusBar()->layout()->spacing() - 8;
    // At most 125 pixels: with 600 pixels of room this gives 125, with 300 it gives 100.
    const int mode = std::min(125, room / 3);
    // Wide enough for two-digit level parts plus 12 pixels, but at least 40 pixels are left for
    // the third panel.
    const int stage = std::min(StatusPanels[1]->fontMetrics().horizontalAdvance("Level: 88-88 Screen: FF Screen ID: FF") + 12, room - mode - 40);
    StatusPanels[0]->setFixedWidth(mode);
    StatusPanels[1]->setFixedWidth(stage);
    // Too narrow for the whole text (the smallest zoom): its start stays readable.
    const bool fits = stage >= StatusPanels[1]->fontMetrics().horizontalAdvance("Level: 8-8 Screen: FF Screen ID: FF") + 8;
    StatusPanels[1]->setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // The third panel gets the rest, so the three widths add up to room.
    StatusPanels[2]->setFixedWidth(room - mode - stage);
}

void TEditorFrame::EnableEditing(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{imgScreen, imgTiles, scrLevel, scrLevelV, scrTiles}) w->setVisible(on);
    for (QAction* a : romActions_) a->setEnabled(on);
    for (QAction* a : {act_.mnuEnemies, act_.mnuSpecialObjects}) a->setEnabled(on);
    for (QAction* a : act_.mnuSpriteViews) a->setEnabled(on);
    UpdateEmulatorMenuItem();
    // UpdateEmulatorMenuItem enables the item from doc_ alone, so it is turned off here whenever
    // editing is off.
    if (!on) act_.mnuLaunchAssociatedEmulator->setEnabled(false);
    if (on) {
        StatusPanels[1]->show();
        StatusPanels[2]->show();
    } else {
        StatusPanels[0]->setText("ROM not loaded.");
        StatusPanels[1]->hide();
        StatusPanels[2]->hide();
    }
    FitStatusPanels();
}

void TEditorFrame::RefreshTitle() {
    QString caption = ApplicationTitle;
    if (doc_) {
        caption += " - [" + QFileInfo(Q(Model()->ROMFileName())).fileName() + "]";
        if (Model()->Modified()) caption += " *";
    }
    setWindowTitle(caption);
}

void TEditorFrame::RefreshRecentMenu() {
    // The submenu is hidden while no recent file is kept.
    mnuRecent->menuAction()->setVisible(settings_->RecentFileCount() != 0);
    const QFontMetrics fm(mnuRecent->font());
    for (int i = 0; i < 5; ++i) {
        const QString path = Q(settings_->RecentFile(i));
        recentItems_[i]->setVisible(!path.isEmpty());
        // Paths are cut in the middle to 500 pixels; the full path stays in the item's data.
        recentItems_[i]->setText(fm.elidedText(path, Qt::ElideMiddle, 500));
        recentItems_[i]->setData(path);
    }
}

void TEditorFrame::UpdateEmulatorMenuItem() {
    QAction* item = act_.mnuLaunchAssociatedEmulator;
    const QString path = Q(settings_->EmulatorPath());
    // Only an existing regular file counts as an emulator.
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
    item->setText(exists ? "Launch " + QFileInfo(path).fileName() : QString("No emulator associated"));
    // The system's picture for the emulator's file where it has one, else the generic emulator picture.
    QIcon icon;
    if (exists) icon = QFileIconProvider().icon(QFileInfo(path));
    item->setIcon(!icon.isNull() ? icon : GlyphIcon("E", QColor(0x40, 0x70, 0x40)));
    // Needs both the emulator file and an open document.
    item->setEnabled(exists && doc_ != nullptr);
}

void TEditorFrame::ReportSettingsNotSaved() {
    TPrompter::Current().Error(this, "The settings cannot be saved to \"" + Q(settings_->SettingsFileName()) +
                                         "\". Changes to them last until Quillborn closes.");
}

void TEditorFrame::ShowGrid() {
    // The colour's top byte is masked off, and fromRgb makes an opaque colour from the red, green
    // and blue left.
    imgScreen->SetGrid(settings_->ShowGridlines(), QColor::fromRgb(settings_->GridlineColour() & 0xFFFFFFu));
}

