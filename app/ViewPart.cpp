/*
 * Runs the main window's central area: the screen view, the tile picker, their scroll bars, the
 * toolbar, the status panels and the start page, all kept in step with the document in the editor
 * context. It has two layouts. With one screen, the window has a fixed size from TViewLayout and
 * the scroll bars count screen columns and rows. With the whole stage, the window can be resized,
 * the views fill it, and the bars hold pixel offsets at the current zoom. Drawing goes into
 * viewPicture_ and pickerPicture_ through the document's renderer before reaching the image views,
 * and partial redraws are clipped to the cells that changed. CreateControls must run before
 * anything else here.
 */
#include "app/ViewPart.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>
#include <map>
#include <set>

#include "app/ViewLayout.h"
#include "app/StartPage.h"
#include "dialogs/frm_TSAEditor.h"
#include "model/problems.h"
#include "render/stage_sheet.h"
#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

namespace {

constexpr int ScreenPixelsX = RoomColumns * BlockSize;  // 256
constexpr int ScreenPixelsY = RoomRows * BlockSize;     // 192

// Turns the renderer's picker labels into the image view's labels, with the text as a QString and
// the colour as a QRgb.
std::vector<TImageView::Label> ToLabels(const std::vector<TPickerLabel>& labels) {
    std::vector<TImageView::Label> out;
    for (const auto& l : labels) out.push_back({QString::fromStdString(l.Text), l.X, l.Y, static_cast<QRgb>(l.Colour)});
    return out;
}

// The picker's small labels: a 7-point font in the 32-pixel-wide picture, which the view doubles.
QFont PickerFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(9);
    f.setStretch(QFont::Condensed);
    return f;
}

// The whole-stage layout: the view takes what the picker's column and the bars leave of the client area.
struct TWholeLayout {
    QRect Screen, ScreenBarV, ScreenBarH, Picker, PickerBar;
    // Example at zoom 2 in a 1000×700 client: the picker is 64 wide, the view is 1000−17−7−64−17−4
    // = 891 wide and 700−28−17−1−5 = 649 high. Either side is never less than 64.
    static TWholeLayout For(QSize client, int zoom) {
        constexpr int Top = 28, Bar = 17, Gap = 7;
        const int picker = 32 * zoom;
        const int w = std::max(64, client.width() - Bar - Gap - picker - Bar - 4);
        const int h = std::max(64, client.height() - Top - Bar - 1 - 5);
        TWholeLayout l;
        l.Screen = QRect(0, Top, w, h);
        l.ScreenBarV = QRect(w, Top, Bar, h);
        l.ScreenBarH = QRect(0, Top + h + 1, w, Bar);
        l.Picker = QRect(w + Bar + Gap, Top, picker, h);
        l.PickerBar = QRect(l.Picker.right() + 1, Top, Bar, h);
        return l;
    }
};

}  // namespace

TViewPart::TViewPart(TEditorContext& context) : c_(context) {}

// ---------------------------------------------------------------- controls

void TViewPart::CreateControls() {
    QMainWindow* w = c_.Window;
    client = new QWidget(w);
    client->setObjectName("client");
    w->setCentralWidget(client);

    tlbToolbar = new QToolBar(client);
    tlbToolbar->setObjectName("tlbToolbar");
    tlbToolbar->setIconSize(QSize(16, 16));
    tlbToolbar->setMovable(false);
    // The toolbar starts at the width of the one-screen layout at zoom 2; ApplyLayout resizes it
    // later.
    tlbToolbar->setGeometry(0, 0, TViewLayout::For(2, false).ClientWidth, TViewLayout::ToolbarHeight);

    imgScreen = new TImageView(client, 2);
    imgScreen->setObjectName("imgScreen");
    imgScreen->setCursor(Qt::CrossCursor);
    scrLevelV = new QScrollBar(Qt::Vertical, client);
    scrLevelV->setObjectName("scrLevelV");
    scrLevel = new QScrollBar(Qt::Horizontal, client);
    scrLevel->setObjectName("scrLevel");
    imgTiles = new TImageView(client, 2);
    imgTiles->setObjectName("imgTiles");
    scrTiles = new QScrollBar(Qt::Vertical, client);
    scrTiles->setObjectName("scrTiles");
    // The picker bar's value is the first block shown; UpdatePickerRange narrows it once a stage
    // is open.
    scrTiles->setRange(0, 255);
    for (QScrollBar* bar : {scrLevel, scrLevelV, scrTiles}) {
        // Steps of one suit the one-screen layout, where each value is a whole screen column or
        // row; the whole-stage layout sets pixel steps instead.
        bar->setPageStep(1);
        bar->setSingleStep(1);
    }

    QStatusBar* bar = w->statusBar();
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
    lblEnemies = new QLabel(bar);
    lblEnemies->setObjectName("lblEnemies");
    lblEnemies->setAlignment(Qt::AlignCenter);
    lblEnemies->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The enemy count stays hidden until EnableEditing shows it for an open ROM.
    lblEnemies->hide();
    bar->addWidget(lblEnemies);
}

void TViewPart::CreateStartPage() {
    StartPage = new TStartPage(*c_.Settings, Q(c_.Paths.DemoROM), client);
    // The start page is shown only while no document is open. A layout already applied places it
    // at once, since no later ApplyLayout may come.
    StartPage->setVisible(!c_.Doc);
    if (laidOut_) ApplyLayout(tall_);
}

void TViewPart::ConnectCommands() {
    const TActions& a = c_.Act;
    connect(imgScreen, &TImageView::MouseDown, this, [this](const TViewMouse& m) {
        if (!c_.Doc || WorldView) return;
        if (c_.Doc->CurrentStage().Glitched) {
            TPrompter::Current().Message(c_.Window, "Quillborn currently does not have editing support for this stage.");
            return;
        }
        const TPointer p = ToPicture(m, *imgScreen);
        if (WholeStage()) {
            // The screen clicked becomes the document's: F4 adds an enemy there, undo names it.
            const TStageGrid grid(c_.Doc->CurrentStage());
            const int col = p.X / ScreenPixelsX, row = p.Y / ScreenPixelsY;
            // Example: a click at picture pixel (300, 200) in a stage three screens wide is column
            // 1, row 1, so screen 4 is chosen. Points outside the stage's screens change nothing.
            if (p.X >= 0 && p.Y >= 0 && col < grid.Width && row < grid.Height) c_.Doc->SetScreen(row * grid.Width + col);
        }
        emit screenPressed(p);
    });
    connect(imgScreen, &TImageView::MouseMove, this, [this](const TViewMouse& m) {
        // Hover does its own checks, so the status text can follow the pointer even when no move
        // is emitted.
        Hover(m);
        if (!c_.Doc || WorldView || c_.Doc->CurrentStage().Glitched) return;
        emit screenMoved(ToPicture(m, *imgScreen));
    });
    connect(imgScreen, &TImageView::MouseUp, this, [this](const TViewMouse& m) {
        // Release is passed on whenever a document is open, world view and glitched stages
        // included.
        if (!c_.Doc) return;
        emit screenReleased(ToPicture(m, *imgScreen));
    });
    connect(imgScreen, &TImageView::Left, this, [this] {
        // When the pointer leaves, the cell and screen under it that Hover wrote are replaced by
        // the current screen's place.
        if (c_.Doc && !WorldView) ShowStageStatus();
    });
    connect(imgTiles, &TImageView::MouseDown, this, [this](const TViewMouse& m) {
        if (!c_.Doc || WorldView) return;
        emit pickerPressed(ToPicture(m, *imgTiles));
    });
    connect(imgScreen, &TImageView::Wheel, this, [this](QPoint angle, Qt::KeyboardModifiers mods) { Wheel(angle, mods, false); });
    connect(imgTiles, &TImageView::Wheel, this, [this](QPoint angle, Qt::KeyboardModifiers mods) { Wheel(angle, mods, true); });
    connect(scrLevel, &QScrollBar::valueChanged, this, &TViewPart::scrLevelChange);
    connect(scrLevelV, &QScrollBar::valueChanged, this, &TViewPart::scrLevelChange);
    // Any change of the picker's first block redraws the picker.
    connect(scrTiles, &QScrollBar::valueChanged, this, [this] { RedrawPicker(); });
    connect(a.mnuEnemies, &QAction::triggered, this, [this] { RedrawView(); });
    connect(a.mnuSpecialObjects, &QAction::triggered, this, [this] { RedrawView(); });
    for (int i = 0; i < 5; ++i)
        connect(a.mnuSpriteViews[i], &QAction::triggered, this, [this, i] {
            // One of five sprite views chosen by the menu; ViewParams passes it to the renderer.
            EnemyView = i;
            RedrawView();
        });
    connect(a.actEnableGridlines, &QAction::triggered, this, [this] {
        // The action's check follows the setting, not the other way round.
        c_.Settings->SetShowGridlines(!c_.Settings->ShowGridlines());
        c_.Act.actEnableGridlines->setChecked(c_.Settings->ShowGridlines());
        ShowGrid();
    });
    for (int z = 1; z <= 4; ++z) connect(a.mnuZoom[z - 1], &QAction::triggered, this, [this, z] { SetZoom(z); });
    connect(a.actZoomIn, &QAction::triggered, this, [this] {
        // Zooming in stops at 4 and only when the larger window fits the screen.
        if (zoom_ < 4 && ZoomFits(zoom_ + 1)) SetZoom(zoom_ + 1);
    });
    connect(a.actZoomOut, &QAction::triggered, this, [this] {
        if (zoom_ > 1) SetZoom(zoom_ - 1);
    });
    connect(a.mnuOneScreen, &QAction::triggered, this, [this] { SetWholeStage(false); });
    connect(a.mnuWholeStage, &QAction::triggered, this, [this] { SetWholeStage(true); });
}

// ---------------------------------------------------------------- layout

void TViewPart::ApplyLayout(bool tall) {
    tall_ = tall;
    QMainWindow* w = c_.Window;
    const int menuHeight = w->menuBar()->sizeHint().height();
    // The whole-stage layout uses the client's present size; the one-screen layout fixes the
    // client and window size from the zoom.
    if (WholeStage()) {
        // The window keeps the size the user gives it; the views follow it.
        const int least = std::max(LayoutAt(zoom_, true).ClientWidth / 2, StatusWidth());
        client->setMinimumSize(least, 200);
        client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->setMinimumSize(least, menuHeight + 200 + TViewLayout::StatusBarHeight);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const TWholeLayout l = TWholeLayout::For(client->size(), zoom_);
        imgScreen->setGeometry(l.Screen);
        scrLevelV->setGeometry(l.ScreenBarV);
        scrLevel->setGeometry(l.ScreenBarH);
        imgTiles->setGeometry(l.Picker);
        scrTiles->setGeometry(l.PickerBar);
        tlbToolbar->resize(client->width(), TViewLayout::ToolbarHeight);
    } else {
        const TViewLayout l = LayoutAt(zoom_, tall);
        imgScreen->setGeometry(l.Screen);
        scrLevelV->setGeometry(l.ScreenBarV);
        scrLevel->setGeometry(l.ScreenBarH);
        imgTiles->setGeometry(l.Picker);
        scrTiles->setGeometry(l.PickerBar);
        tlbToolbar->resize(l.ClientWidth, TViewLayout::ToolbarHeight);
        client->setFixedSize(l.ClientWidth, l.ClientHeight - TViewLayout::StatusBarHeight);
        // A docked panel below the views makes the fixed window taller by its height and the separator.
        const int below = bottomPanel_ > 0 ? bottomPanel_ + w->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, w) : 0;
        w->setFixedSize(l.ClientWidth, menuHeight + l.ClientHeight + below);
    }
    // The start page covers the client below the toolbar, in either layout.
    if (StartPage) StartPage->setGeometry(0, TViewLayout::ToolbarHeight, client->width(), client->height() - TViewLayout::ToolbarHeight);
    FitStatusPanels();
    // A window grown by the world map's taller view stays on its screen.
    KeepOnScreen();
}

void TViewPart::NormalLayout() {
    // The first call always lays out, even though tall_ starts false; later calls act only when
    // coming back from the world map's tall layout.
    if (tall_ || !laidOut_) ApplyLayout(false);
    laidOut_ = true;
}

void TViewPart::TallLayout() {
    // Unlike NormalLayout this does not set laidOut_, so a world map shown first leaves the next
    // NormalLayout to lay out again.
    if (!tall_) ApplyLayout(true);
}

void TViewPart::WindowResized() {
    // Only the whole stage follows the window's size; a fixed one-screen window has nothing to do
    // here.
    if (!WholeStage() || !laidOut_) return;
    ApplyLayout(tall_);
    if (c_.Doc) {
        if (WorldView) {
            // The view's size changed, so the ranges that depend on it are worked out again.
            UpdateWorldScrollRanges();
        } else {
            UpdateStageScrollRanges();
            UpdatePickerRange();
        }
        RedrawPicker();
    }
    // A maximised or full-screen size is not saved, so the next run restores the last normal size.
    if (!c_.Window->isMaximized() && !c_.Window->isFullScreen()) c_.Settings->SetWindowSize(c_.Window->width(), c_.Window->height());
}

void TViewPart::SetWholeStage(bool whole) {
    // The menu checks are set even when nothing else changes.
    c_.Act.mnuWholeStage->setChecked(whole);
    c_.Act.mnuOneScreen->setChecked(!whole);
    // The first call always goes on, because laidOut_ is still false.
    if (whole == WholeStage() && laidOut_) return;
    if (c_.Settings->WholeStage() != whole) c_.Settings->SetWholeStage(whole);
    c_.State.WholeStage = whole;
    QMainWindow* w = c_.Window;
    const bool visible = w->isVisible();
    const QPoint at = w->pos();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    // Only the resizable whole-stage window gets a maximise button.
    if (whole) flags |= Qt::WindowMaximizeButtonHint;
    if (w->windowFlags() != flags) {
        // Changing a shown window's flags hides it, so its place is remembered and it is shown
        // again there.
        w->setWindowFlags(flags);
        if (visible) {
            w->move(at);
            w->show();
        }
    }
    laidOut_ = true;
    if (whole) {
        const int width = c_.Settings->WindowWidth(), height = c_.Settings->WindowHeight();
        const TViewLayout classic = TViewLayout::For(zoom_, true);
        // Without a saved size the width is the tall one-screen width plus one more screen: at
        // zoom 2 that is 621 + 512 = 1133. The height is the saved one or the window's present
        // height.
        QSize size(width > 0 ? width : classic.ClientWidth + 256 * zoom_, height > 0 ? height : w->height());
        if (const QScreen* s = w->screen()) size = size.boundedTo(s->availableGeometry().size());
        // The one-screen layout's fixed sizes are lifted first; otherwise the resize below would
        // be held to them.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        client->setMinimumSize(0, 0);
        client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Within the screen, its frame included.
        if (const QScreen* s = w->screen()) size = size.boundedTo(s->availableGeometry().size() - (w->frameGeometry().size() - w->geometry().size()));
        w->resize(size);
        ApplyLayout(tall_);
        KeepOnScreen();
    } else {
        // Back to one screen, the view shows its picture from the top-left again, and the world
        // map keeps the tall layout.
        imgScreen->SetOrigin({0, 0});
        ApplyLayout(WorldView);
        KeepOnScreen();
    }
    UpdateZoomItems();
    emit placeChanged();
    // The scroll bars change meaning between the layouts, so the view and bars start over at the
    // first screen.
    if (c_.Doc) ResetView();
}

QSize TViewPart::WindowSizeAt(int zoom) const {
    // The taller of the two layouts, with the frame the window manager adds.
    const TViewLayout l = LayoutAt(zoom, true);
    const QMainWindow* w = c_.Window;
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    return QSize(l.ClientWidth, w->menuBar()->sizeHint().height() + l.ClientHeight) + frame;
}

bool TViewPart::ZoomFits(int zoom) const {
    const QScreen* s = c_.Window->screen();
    if (!s) return true;
    const QSize room = s->availableGeometry().size();
    if (WholeStage()) {
        // The whole stage scrolls; what must fit is the picker's six cells and the bars.
        const QSize size = WindowSizeAt(zoom);
        // For the whole stage the height test is the picker's six cells plus 120 pixels: 888
        // pixels at zoom 4.
        return size.width() <= room.width() && 6 * 32 * zoom + 120 <= room.height();
    }
    const QSize size = WindowSizeAt(zoom);
    return size.width() <= room.width() && size.height() <= room.height();
}

void TViewPart::SetZoom(int zoom) {
    // The value is clamped to the range the settings allow before it is stored or used to index
    // the zoom menu.
    zoom_ = std::clamp(zoom, TEditorConfig::MinZoom, TEditorConfig::MaxZoom);
    if (c_.Settings->Zoom() != zoom_) c_.Settings->SetZoom(zoom_);
    c_.Act.mnuZoom[zoom_ - 1]->setChecked(true);
    imgScreen->SetScale(zoom_);
    imgTiles->SetScale(zoom_);
    // The block editor, when open, follows the same zoom.
    if (c_.TSAEditor) c_.TSAEditor->SetZoom(zoom_);
    ApplyLayout(tall_);
    UpdateZoomItems();
    // In the whole stage the scroll ranges are pixels at the zoom and the picker's cell count
    // depends on its height, so both change with the zoom.
    if (c_.Doc && WholeStage() && !WorldView) {
        UpdateStageScrollRanges();
        UpdatePickerRange();
        RedrawPicker();
    }
    KeepOnScreen();
}

void TViewPart::KeepOnScreen() {
    // A window grown by the zoom or the layout is moved back inside the screen's available area.
    QMainWindow* w = c_.Window;
    if (const QScreen* s = w->screen(); s && w->isVisible()) {
        const QRect room = s->availableGeometry();
        // The frame's top-left with the window's size plus its decoration: the outer rectangle as
        // it will be after any pending resize.
        const QRect frame(w->frameGeometry().topLeft(), w->size() + (w->frameGeometry().size() - w->geometry().size()));
        // The right edge is brought inside first and the left edge wins after: a 2000-pixel frame
        // on a screen from 0 to 1919 goes to x = 0.
        const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
        const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
        if (x != frame.left() || y != frame.top()) w->move(x, y);
    }
}

void TViewPart::UpdateZoomItems() {
    // The present zoom stays enabled even if it no longer fits, so its check can stay shown.
    for (int z = 1; z <= 4; ++z) c_.Act.mnuZoom[z - 1]->setEnabled(z == zoom_ || ZoomFits(z));
    c_.Act.actZoomIn->setEnabled(zoom_ < 4 && ZoomFits(zoom_ + 1));
    c_.Act.actZoomOut->setEnabled(zoom_ > 1);
}

namespace {
// The longest text each panel shows, so that nothing is cut at any zoom.
const char* const LongestMode = "Object Editing Mode";
const char* const LongestPlace = "Level: 88-88 Screen: FF Screen ID: FF";
const char* const LongestPlaceWhole = "Level: 88-88 Screen: FF Screen ID: FF Cell: 7,5 Selection: 888x88";
const char* const LongestEnemies = "Enemies 888/888";
constexpr int PanelPadding = 8;
constexpr int LeastDataPanel = 80;
constexpr int MostDataPanel = 300;
}  // namespace

int TViewPart::DataPanelWidth() const {
    // The data file's whole name where it is not very long: the window widens for it.
    if (!c_.Doc || dataName_.isEmpty()) return LeastDataPanel;
    const QFontMetrics fm(StatusPanels[2]->font());
    // The name's width with padding, between 80 and 300 pixels.
    return std::clamp(fm.horizontalAdvance(dataName_) + PanelPadding + 4, LeastDataPanel, MostDataPanel);
}

void TViewPart::ShowDataFile(const QString& path) {
    dataName_ = QFileInfo(path).fileName();
    // The window's width includes this panel, so the layout is applied again before the name is
    // set in it.
    if (laidOut_) ApplyLayout(tall_);
    // A name too long even for the widened panel keeps both its ends; the tooltip has the whole path.
    QLabel* panel = StatusPanels[2];
    // The name is elided to the panel's contents rectangle, a little narrower than it.
    panel->setText(panel->fontMetrics().elidedText(dataName_, Qt::ElideMiddle, panel->contentsRect().width() - 4));
    panel->setToolTip(path);
}

int TViewPart::StatusWidth() const {
    const QFontMetrics fm(StatusPanels[1]->font());
    const int spacing = c_.Window->statusBar()->layout()->spacing();
    // The three fixed panels at their longest texts with padding, the data panel, three spacings
    // and 8 pixels. FitStatusPanels subtracts the same terms, so at exactly this width the data
    // panel gets DataPanelWidth.
    return fm.horizontalAdvance(LongestMode) + fm.horizontalAdvance(WholeStage() ? LongestPlaceWhole : LongestPlace) +
           fm.horizontalAdvance(LongestEnemies) + 3 * PanelPadding + DataPanelWidth() + 3 * spacing + 8;
}

TViewLayout TViewPart::LayoutAt(int zoom, bool tall) const {
    TViewLayout l = TViewLayout::For(zoom, tall);
    // At the smallest zoom the views are narrower than the status bar's texts: the window is not.
    l.ClientWidth = std::max(l.ClientWidth, StatusWidth());
    return l;
}

void TViewPart::FitStatusPanels() {
    QStatusBar* bar = c_.Window->statusBar();
    const int width = WholeStage() ? client->width() : LayoutAt(zoom_, tall_).ClientWidth;
    if (!c_.Doc) {
        // Without a document only the first panel is shown, and it takes the whole width for its
        // message.
        StatusPanels[0]->setFixedWidth(width);
        return;
    }
    // The mode and the place as wide as their longest texts need; the data file's name takes the rest.
    const QFontMetrics fm(StatusPanels[1]->font());
    const int room = width - 3 * bar->layout()->spacing() - 8;
    const int mode = fm.horizontalAdvance(LongestMode) + PanelPadding;
    const int place = fm.horizontalAdvance(WholeStage() ? LongestPlaceWhole : LongestPlace) + PanelPadding;
    const int enemies = fm.horizontalAdvance(LongestEnemies) + PanelPadding;
    StatusPanels[0]->setFixedWidth(mode);
    StatusPanels[1]->setFixedWidth(place);
    StatusPanels[1]->setAlignment(Qt::AlignCenter);
    lblEnemies->setFixedWidth(enemies);
    // The data panel takes what the others leave and never less than 80 pixels.
    StatusPanels[2]->setFixedWidth(std::max(LeastDataPanel, room - mode - place - enemies));
}

void TViewPart::EnableEditing(bool on) {
    // The views and bars are shown only while editing; otherwise the start page takes their place.
    for (QWidget* w : std::initializer_list<QWidget*>{imgScreen, imgTiles, scrLevel, scrLevelV, scrTiles}) w->setVisible(on);
    if (on) {
        StatusPanels[1]->show();
        StatusPanels[2]->show();
        lblEnemies->show();
    } else {
        StatusPanels[0]->setText("ROM not loaded.");
        StatusPanels[1]->hide();
        StatusPanels[2]->hide();
        lblEnemies->hide();
        // With the ROM gone, the highlight and the start page's recent list are reset; Refresh
        // rebuilds the list at once because the page is about to be shown.
        highlight_.reset();
        if (StartPage) StartPage->Refresh();
    }
    if (StartPage) StartPage->setVisible(!on);
    FitStatusPanels();
}

void TViewPart::ShowEnemyBudget() {
    if (!c_.Doc) return;
    const TROMData& rom = c_.Doc->Model();
    // The count covers the whole ROM; the tooltip adds how many of them are in the current level,
    // numbered from 1.
    const int used = rom.EnemyCount();
    lblEnemies->setText(QString("Enemies %1/%2").arg(used).arg(rom.TotalEnemies));
    lblEnemies->setToolTip(QString("%1 of the %2 enemies the data file's TotalEnemies allows are placed; level %3 holds %4 of them")
                               .arg(used)
                               .arg(rom.TotalEnemies)
                               .arg(c_.Doc->LevelIndex() + 1)
                               .arg(LevelEnemyCount(rom, c_.Doc->LevelIndex())));
}

void TViewPart::SetBottomPanel(int height) {
    // The same height again needs no new layout.
    if (height == bottomPanel_) return;
    bottomPanel_ = height;
    if (laidOut_) ApplyLayout(tall_);
}

void TViewPart::SetHighlight(std::optional<QRect> stagePixels) {
    highlight_ = stagePixels;
    ShowSelection();
}

void TViewPart::ShowGrid() {
    // Only the low 24 bits are kept, so any alpha in the setting is dropped.
    const QColor colour = QColor::fromRgb(c_.Settings->GridlineColour() & 0xFFFFFFu);
    const bool show = c_.Settings->ShowGridlines();
    imgScreen->SetGrid(show, colour);
    // In the whole stage the screens' borders are drawn with the gridlines, brighter.
    const bool borders = show && WholeStage() && !WorldView;
    // Borders of size 0 turn the screen borders off.
    imgScreen->SetScreenBorders(borders ? ScreenPixelsX : 0, borders ? ScreenPixelsY : 0, colour.lighter(160));
}

// ---------------------------------------------------------------- drawing

uint8_t TViewPart::ShowMask() const {
    // Bit 1 shows enemies and bit 2 special objects.
    return static_cast<uint8_t>((c_.Act.mnuEnemies->isChecked() ? 1 : 0) | (c_.Act.mnuSpecialObjects->isChecked() ? 2 : 0));
}

TStageViewParams TViewPart::ViewParams() const {
    TStageViewParams p;
    p.ShowMask = ShowMask();
    p.EnemyView = EnemyView;
    // Markers are drawn at the set opacity only when transparency is on; otherwise they are
    // opaque.
    p.MarkerOpacity = c_.Settings->IconTrans() ? c_.Settings->IconOpaque() : 255;
    // The gridlines are the view's, one screen pixel wide at every zoom.
    p.Gridlines = {false, 0};
    return p;
}

void TViewPart::ComposeWholeStage() {
    TDocument& doc = *c_.Doc;
    const TSideScrLevel& stage = doc.CurrentStage();
    // A stage the sheet cannot be built for leaves a one-screen-sized picture and shows the reason
    // for eight seconds.
    const std::string refusal = StageSheetRefusal(stage.Width(), stage.Height());
    if (!refusal.empty()) {
        viewPicture_.SetSize(ScreenPixelsX, ScreenPixelsY);
        c_.Window->statusBar()->showMessage(Q(refusal), 8000);
        return;
    }
    const int w = ScreenPixelsX * stage.Width(), h = ScreenPixelsY * stage.Height();
    // The picture is reallocated only when the stage's size in pixels changes.
    if (viewPicture_.Width() != w || viewPicture_.Height() != h) viewPicture_.SetSize(w, h);
    const TMarkerOptions markers = ViewParams().Markers();
    // Screen n goes to column n % width and row n / width: in a stage three screens wide, screen 4
    // is drawn at (256, 192).
    for (int n = 0; n < stage.ScreenCount(); ++n)
        c_.Doc->Renderer().DrawScreen(viewPicture_, {doc.LevelIndex(), doc.StageIndex(), n}, markers, ScreenPixelsX * (n % stage.Width()),
                                      ScreenPixelsY * (n / stage.Width()));
    // The full redraw has covered any floating paste; it is marked as not drawn, and a paste in
    // progress is drawn over its cells again.
    floatDrawn_.reset();
    if (c_.State.Floating) ComposeCells(TCellRect{c_.State.FloatX, c_.State.FloatY, c_.State.Floating->Width, c_.State.Floating->Height});
}

QRect TViewPart::PixelsOf(const TCellRect& cells) const {
    // In the whole stage a cell rectangle is simply scaled to pixels of the stage picture.
    if (WholeStage()) return QRect(BlockSize * cells.Left, BlockSize * cells.Top, BlockSize * cells.Width, BlockSize * cells.Height);
    // One screen: its own cells only, at their places in the screen's picture.
    const TStageGrid grid(c_.Doc->CurrentStage());
    const int screen = c_.Doc->Screen();
    const TCellRect mine = cells.Intersected({grid.ScreenLeft(screen), grid.ScreenTop(screen), RoomColumns, RoomRows});
    // Cells wholly off the current screen give an empty rectangle, so the caller draws nothing.
    if (mine.Empty()) return {};
    return QRect(BlockSize * (mine.Left - grid.ScreenLeft(screen)), BlockSize * (mine.Top - grid.ScreenTop(screen)), BlockSize * mine.Width,
                 BlockSize * mine.Height);
}

void TViewPart::ComposeCells(const TCellRect& cells) {
    const QRect pixels = PixelsOf(cells);
    if (pixels.isEmpty() || viewPicture_.Empty()) return;
    TDocument& doc = *c_.Doc;
    const TSideScrLevel& stage = doc.CurrentStage();
    const TStageGrid grid(stage);
    const TMarkerOptions markers = ViewParams().Markers();
    {
        // The clip lasts to the end of this block, so every draw below changes only the given
        // pixels, and it is gone before the view is told of the change.
        const TClipScope clip(viewPicture_, pixels.left(), pixels.top(), pixels.right() + 1, pixels.bottom() + 1);
        if (WholeStage()) {
            for (int n = 0; n < stage.ScreenCount(); ++n) {
                const TCellRect screen{grid.ScreenLeft(n), grid.ScreenTop(n), RoomColumns, RoomRows};
                // Only screens that touch the changed cells are drawn; each is drawn whole, and
                // the clip keeps the rest of it unchanged.
                if (screen.Intersected(cells).Empty()) continue;
                doc.Renderer().DrawScreen(viewPicture_, {doc.LevelIndex(), doc.StageIndex(), n}, markers, BlockSize * screen.Left,
                                          BlockSize * screen.Top);
            }
        } else {
            doc.Renderer().DrawScreen(viewPicture_, doc.Place(), markers);
        }
        // The floating paste over the cells it covers: the target stage's pictures of its block numbers.
        if (c_.State.Floating) {
            const TBlockArea& area = *c_.State.Floating;
            // Only paste cells inside both the cells being redrawn and the stage itself are drawn.
            const TCellRect over = TCellRect{c_.State.FloatX, c_.State.FloatY, area.Width, area.Height}.Intersected(cells).Intersected(grid.All());
            // In the one-screen picture the cells are shifted by the screen's own top-left cell;
            // in the whole stage they are not.
            const int ox = WholeStage() ? 0 : grid.ScreenLeft(doc.Screen()), oy = WholeStage() ? 0 : grid.ScreenTop(doc.Screen());
            for (int y = over.Top; y < over.Bottom(); ++y)
                for (int x = over.Left; x < over.Right(); ++x)
                    doc.Renderer().DrawBlock(viewPicture_, doc.LevelIndex(), doc.StageIndex(), area.At(x - c_.State.FloatX, y - c_.State.FloatY),
                                             BlockSize * (x - ox), BlockSize * (y - oy));
        }
    }
    imgScreen->PictureChanged(pixels);
}

void TViewPart::RedrawCells(const TCellRect& cells) {
    if (!c_.Doc || WorldView || cells.Empty()) return;
    const TSideScrLevel& stage = c_.Doc->CurrentStage();
    const TStageGrid grid(stage);
    // For each room touched, the cells of it that changed, in the room's own columns and rows.
    std::map<int, TCellRect> byRoom;
    for (int n = 0; n < stage.ScreenCount(); ++n) {
        const TCellRect screen{grid.ScreenLeft(n), grid.ScreenTop(n), RoomColumns, RoomRows};
        const TCellRect part = screen.Intersected(cells);
        if (part.Empty()) continue;
        const TCellRect local{part.Left - screen.Left, part.Top - screen.Top, part.Width, part.Height};
        auto [it, fresh] = byRoom.try_emplace(stage.GetRoom(n), local);
        if (!fresh) {
            const TCellRect& r = it->second;
            const int l = std::min(r.Left, local.Left), t = std::min(r.Top, local.Top);
            // When two screens of the same room are touched, their local rectangles merge into the
            // box around both. Example: a change over columns 6–9 that crosses from screen 0
            // (local 6–7) to screen 1 (local 0–1) of one room gives local columns 0 to 7.
            it->second = {l, t, std::max(r.Right(), local.Right()) - l, std::max(r.Bottom(), local.Bottom()) - t};
        }
    }
    // Every screen that shows one of those rooms draws those cells again.
    for (int n = 0; n < stage.ScreenCount(); ++n) {
        const auto it = byRoom.find(stage.GetRoom(n));
        if (it == byRoom.end()) continue;
        // With one screen shown, only the current screen's picture is redrawn.
        if (!WholeStage() && n != c_.Doc->Screen()) continue;
        const TCellRect& r = it->second;
        ComposeCells({grid.ScreenLeft(n) + r.Left, grid.ScreenTop(n) + r.Top, r.Width, r.Height});
    }
}

void TViewPart::ShowSelection() {
    if (!c_.Doc || WorldView) {
        imgScreen->SetOutlines({});
        return;
    }
    const TEditorState& s = c_.State;
    const TSideScrLevel& stage = c_.Doc->CurrentStage();
    const TStageGrid grid(stage);
    // The floating paste leaves its old cells and is drawn at its new ones.
    const std::optional<TCellRect> now = s.Floating ? std::optional(TCellRect{s.FloatX, s.FloatY, s.Floating->Width, s.Floating->Height})
                                                    : std::nullopt;
    // The old cells are drawn again without the paste and the new ones with it, only when the
    // paste has moved, appeared or gone.
    if (floatDrawn_ != now) {
        const std::optional<TCellRect> before = floatDrawn_;
        floatDrawn_ = now;
        if (before) ComposeCells(*before);
        if (now) ComposeCells(*now);
    }
    std::vector<TImageView::Outline> outlines;
    auto outline = [&](const TCellRect& cells, QColor colour, bool dashed) {
        // Each outline is clipped to the stage and put in the picture's pixels; one wholly off the
        // current screen is left out.
        const QRect r = PixelsOf(cells.Intersected(grid.All()));
        if (!r.isEmpty()) outlines.push_back({r, colour, dashed});
    };
    // A paste in progress decides which screens are outlined; otherwise the selection does.
    std::optional<TCellRect> area = now ? now : s.Selection;
    // Screens that show a room of the area change with it: outlined while the area is up.
    if (area)
        for (int n : ScreensSharingRooms(c_.Doc->Model(), c_.Doc->LevelIndex(), c_.Doc->StageIndex(), *area))
            outline({grid.ScreenLeft(n), grid.ScreenTop(n), RoomColumns, RoomRows}, QColor(0xFF, 0xA0, 0x20), true);
    // What differs from the version compared with.
    for (const TCellRect& cells : differentCells_) outline(cells, QColor(0xFF, 0x40, 0xFF), false);
    // Object boxes are in stage pixels; with one screen, only those touching the current screen
    // are kept and they are moved into its picture.
    for (const QRect& box : differentObjects_) {
        QRect r = box;
        if (!WholeStage()) {
            const int screen = c_.Doc->Screen();
            const QRect mine(BlockSize * grid.ScreenLeft(screen), BlockSize * grid.ScreenTop(screen), ScreenPixelsX, ScreenPixelsY);
            if (!mine.intersects(box)) continue;
            r = box.translated(-mine.topLeft());
        }
        outlines.push_back({r, QColor(0xFF, 0x40, 0xFF), true});
    }
    if (s.Selection) outline(*s.Selection, QColor(0xFF, 0xFF, 0xFF), false);
    if (now) outline(*now, QColor(0xFF, 0xFF, 0x40), true);
    if (highlight_) {
        QRect r = *highlight_;
        if (!WholeStage()) {
            const int screen = c_.Doc->Screen();
            // The highlight is moved into the current screen's picture but not clipped to it.
            r.translate(-BlockSize * grid.ScreenLeft(screen), -BlockSize * grid.ScreenTop(screen));
        }
        outlines.push_back({r, QColor(0x40, 0xE0, 0xFF), false});
    }
    imgScreen->SetOutlines(std::move(outlines));
    // The status text is refreshed so it carries the selection's current size.
    ShowStageStatus();
}

void TViewPart::SetDifferences(std::vector<TCellRect> cells, std::vector<QRect> objects, const std::array<bool, 256>& blocks) {
    differentCells_ = std::move(cells);
    differentObjects_ = std::move(objects);
    // The picker marks these blocks as changed until ClearDifferences.
    changedBlocks_ = blocks;
    ShowSelection();
    RedrawPicker();
}

void TViewPart::ClearDifferences() {
    differentCells_.clear();
    differentObjects_.clear();
    changedBlocks_.reset();
    ShowSelection();
    RedrawPicker();
}

void TViewPart::DrawStageView() {
    if (!c_.Doc) return;
    if (WholeStage()) {
        ComposeWholeStage();
    } else {
        ComposeStageView(c_.Doc->Renderer(), c_.Doc->Place(), ViewParams(), viewPicture_);
        floatDrawn_.reset();
        // In one screen the paste is drawn here and recorded as drawn, so ShowSelection below does
        // not draw it again.
        if (c_.State.Floating) {
            const TCellRect now{c_.State.FloatX, c_.State.FloatY, c_.State.Floating->Width, c_.State.Floating->Height};
            floatDrawn_ = now;
            ComposeCells(now);
        }
    }
    imgScreen->ShowPicture(&viewPicture_);
    ShowGrid();
    ShowSelection();
}

void TViewPart::DrawTilePicker() {
    if (!c_.Doc) return;
    TPickerMarks m{scrTiles->value(), c_.State.LeftBlock, c_.State.MiddleBlock, c_.Settings->LeftTextColour(), c_.Settings->MidTextColour(),
                   c_.Settings->DispMidLeftText()};
    std::array<bool, 256> unused = BlocksUsedInLevel(c_.Doc->Model(), c_.Doc->LevelIndex());
    // The set of blocks used in the level is inverted, so the picker marks the blocks nothing in
    // the level uses.
    for (bool& u : unused) u = !u;
    m.Unused = &unused;
    if (changedBlocks_) m.Changed = &*changedBlocks_;
    const auto labels = ComposeTilePicker(c_.Doc->Renderer(), c_.Doc->LevelIndex(), c_.Doc->StageIndex(), m, pickerPicture_, PickerCells());
    imgTiles->SetBitmap(pickerPicture_);
    imgTiles->SetLabels(ToLabels(labels), PickerFont());
}

void TViewPart::DrawWorldView() {
    if (!c_.Doc) return;
    // The world view's own grid is off; gridlines come from ShowGrid on the image view.
    ComposeWorldView(c_.Doc->Renderer(), c_.Doc->LevelIndex(), c_.Doc->WorldScreen, {false, 0}, viewPicture_);
    imgScreen->SetOutlines({});
    imgScreen->ShowPicture(&viewPicture_);
    ShowGrid();
}

void TViewPart::DrawWorldPicker() {
    if (!c_.Doc) return;
    TPickerMarks m{scrTiles->value(), c_.State.WorldLeftBlock, c_.State.WorldMiddleBlock, c_.Settings->LeftTextColour(),
                   c_.Settings->MidTextColour(), c_.Settings->DispMidLeftText()};
    const auto labels = ComposeWorldPicker(c_.Doc->Renderer(), c_.Doc->LevelIndex(), m, pickerPicture_);
    imgTiles->SetBitmap(pickerPicture_);
    imgTiles->SetLabels(ToLabels(labels), PickerFont());
}

void TViewPart::RedrawView() { WorldView ? DrawWorldView() : DrawStageView(); }
void TViewPart::RedrawPicker() { WorldView ? DrawWorldPicker() : DrawTilePicker(); }

void TViewPart::RedrawTSASheet() {
    if (c_.TSAEditor) {
        c_.TSAEditor->SetWorld(WorldView);
        c_.TSAEditor->DrawSheet();
    }
}

void TViewPart::RefreshGraphics() {
    if (!c_.Doc) return;
    // Cached block pictures are dropped first, so edited tiles and colours are drawn anew
    // everywhere below.
    c_.Doc->Renderer().ForgetBlocks();
    RedrawView();
    RedrawPicker();
    RedrawTSASheet();
}

// ---------------------------------------------------------------- view state

void TViewPart::ResetView() {
    if (!c_.Doc) return;
    highlight_.reset();
    if (WorldView) {
        // The world map starts at its first screen with steps of one, since its bars count screens
        // in both layouts.
        c_.Doc->WorldScreen = 0;
        imgScreen->SetOrigin({0, 0});
        for (QScrollBar* bar : {scrLevel, scrLevelV}) {
            bar->setSingleStep(1);
            bar->setPageStep(1);
        }
        // Setting the bars to 0 can run scrLevelChange, which draws that place; the full draw
        // follows anyway.
        scrLevel->setValue(0);
        scrLevelV->setValue(0);
        scrTiles->setValue(0);
        DrawWorldView();
        DrawWorldPicker();
        ShowWorldStatus();
        UpdateWorldScrollRanges();
        // The tall layout is for the fixed one-screen window only; the whole-stage window keeps
        // its size.
        if (!WholeStage()) TallLayout();
        RedrawTSASheet();
        return;
    }
    // The picker's range is set before its value goes back to 0.
    UpdatePickerRange();
    scrLevel->setValue(0);
    scrLevelV->setValue(0);
    scrTiles->setValue(0);
    // The ranges come after the values are reset, so a range from a larger stage never names a
    // screen the new stage lacks.
    UpdateStageScrollRanges();
    DrawStageView();
    DrawTilePicker();
    ShowStageStatus();
    if (!WholeStage()) NormalLayout();
}

void TViewPart::ShowStageStatus() {
    if (!c_.Doc || WorldView) return;
    const TDocument& doc = *c_.Doc;
    // Level and stage are counted from 1; the screen and the room it shows are in hex.
    QString text = QString("Level: %1-%2 Screen: %3 Screen ID: %4")
                       .arg(doc.LevelIndex() + 1)
                       .arg(doc.StageIndex() + 1)
                       .arg(Q(HexByte(doc.Screen())))
                       .arg(Q(HexByte(doc.CurrentStage().GetRoom(doc.Screen()))));
    if (c_.State.Selection) text += QString(" Selection: %1x%2").arg(c_.State.Selection->Width).arg(c_.State.Selection->Height);
    StatusPanels[1]->setText(text);
}

void TViewPart::Hover(const TViewMouse& m) {
    if (!c_.Doc || WorldView || !WholeStage()) return;
    // The screen, room and cell under the pointer, with the selection's size.
    const TPointer p = ToPicture(m, *imgScreen);
    const TSideScrLevel& stage = c_.Doc->CurrentStage();
    const TStageGrid grid(stage);
    // Outside the stage the ordinary status text comes back.
    if (p.X < 0 || p.Y < 0 || !grid.Inside(p.X / BlockSize, p.Y / BlockSize)) return ShowStageStatus();
    // Locate turns a stage cell into its screen and the column and row within that screen.
    const TCellRef cell = grid.Locate(p.X / BlockSize, p.Y / BlockSize);
    QString text = QString("Level: %1-%2 Screen: %3 Screen ID: %4 Cell: %5,%6")
                       .arg(c_.Doc->LevelIndex() + 1)
                       .arg(c_.Doc->StageIndex() + 1)
                       .arg(Q(HexByte(cell.Screen)))
                       .arg(Q(HexByte(stage.GetRoom(cell.Screen))))
                       .arg(cell.Col)
                       .arg(cell.Row);
    if (c_.State.Selection) text += QString(" Selection: %1x%2").arg(c_.State.Selection->Width).arg(c_.State.Selection->Height);
    StatusPanels[1]->setText(text);
}

void TViewPart::UpdateStageScrollRanges() {
    const TSideScrLevel& s = c_.Doc->CurrentStage();
    if (WholeStage()) {
        // Pixels of the whole stage beyond what the view shows.
        const QSize shown = imgScreen->size();
        // Example: a stage four screens wide at zoom 2 is 2048 pixels; in an 891-pixel view the
        // bar runs from 0 to 1157 and steps one block, 32 pixels, at a time.
        const int w = ScreenPixelsX * s.Width() * zoom_, h = ScreenPixelsY * s.Height() * zoom_;
        scrLevel->setRange(0, std::max(0, w - shown.width()));
        scrLevelV->setRange(0, std::max(0, h - shown.height()));
        scrLevel->setPageStep(std::max(1, shown.width()));
        scrLevelV->setPageStep(std::max(1, shown.height()));
        scrLevel->setSingleStep(BlockSize * zoom_);
        scrLevelV->setSingleStep(BlockSize * zoom_);
        scrLevel->setEnabled(scrLevel->maximum() > 0);
        scrLevelV->setEnabled(scrLevelV->maximum() > 0);
        return;
    }
    for (QScrollBar* bar : {scrLevel, scrLevelV}) {
        bar->setSingleStep(1);
        bar->setPageStep(1);
    }
    // With one screen the bars are screen column and row, so their maxima are the stage's width
    // and height less one.
    scrLevel->setMaximum(std::max(0, s.Width() - 1));
    scrLevelV->setMaximum(std::max(0, s.Height() - 1));
    scrLevel->setEnabled(s.Width() > 1);
    scrLevelV->setEnabled(s.Height() > 1);
}

int TViewPart::PickerCells() const {
    if (!WholeStage() || WorldView) return WorldView ? WorldPickerCells : TilePickerCells;
    // The whole stage fits as many picker cells as its height holds, never fewer than the usual
    // count.
    return std::max(TilePickerCells, imgTiles->height() / (BlockSize * zoom_));
}

void TViewPart::UpdatePickerRange() {
    const int last = LastPickerBlock(c_.Doc->Model(), c_.Doc->LevelIndex(), c_.Doc->StageIndex());
    const int stageMax = c_.Doc->CurrentStage().MaxTiles, levelMax = c_.Doc->CurrentLevel().MaxTiles;
    // Neither limit: the bar keeps the range it had, as the picker always did.
    if (stageMax != 0 || levelMax > 0) scrTiles->setMaximum(std::max(0, last - (PickerCells() - 1)));
}

void TViewPart::ShowWorldStatus() {
    // The world screen shown and the room it shows, as a stage's screen is named.
    const TLevel& level = c_.Doc->CurrentLevel();
    const int screen = c_.Doc->WorldScreen;
    StatusPanels[1]->setText(QString("Level: %1 Screen: %2 Screen ID: %3")
                                 .arg(c_.Doc->LevelIndex() + 1)
                                 .arg(Q(HexByte(screen)))
                                 .arg(Q(HexByte(level.GetWorldRoom(screen)))));
}

void TViewPart::UpdateWorldScrollRanges() {
    // The world map's own size, whatever the stage shown before it had.
    const TLevel& level = c_.Doc->CurrentLevel();
    scrLevelV->setMaximum(std::max(0, level.WorldHeight() - 1));
    scrLevel->setMaximum(std::max(0, level.WorldWidth() - 1));
    scrLevelV->setEnabled(level.WorldHeight() > 1);
    scrLevel->setEnabled(level.WorldWidth() > 1);
}

void TViewPart::scrLevelChange() {
    // A negative stage index means no stage is shown, so nothing moves.
    if (!c_.Doc || c_.Doc->StageIndex() < 0) return;
    TDocument& doc = *c_.Doc;
    if (WholeStage() && !WorldView) {
        // In the whole stage the bars only move the picture; the document's screen is not changed.
        imgScreen->SetOrigin({scrLevel->value(), scrLevelV->value()});
        return;
    }
    // The horizontal maximum plus one is the map's width: with a maximum of 3, row 1 and column 2
    // make screen 6.
    const int p = scrLevelV->value() * (scrLevel->maximum() + 1) + scrLevel->value();
    if (WorldView) {
        const TLevel& level = doc.CurrentLevel();
        if (p >= std::max(1, level.WorldWidth() * level.WorldHeight())) return;
        doc.WorldScreen = p;
        DrawWorldView();
        DrawWorldPicker();
        ShowWorldStatus();
    } else {
        // While the ranges follow a new stage the position can briefly name no screen.
        if (p >= std::max(1, doc.CurrentStage().ScreenCount())) return;
        doc.SetScreen(p);
        DrawStageView();
        ShowStageStatus();
    }
}

void TViewPart::ScrollToScreen(int screen) {
    const TSideScrLevel& stage = c_.Doc->CurrentStage();
    // A stage of width 0 is taken as one screen wide, so the divisions below never divide by zero.
    const int width = std::max(1, static_cast<int>(stage.Width()));
    if (WholeStage()) {
        // Into view, moving as little as it can.
        const QRect r(ScreenPixelsX * zoom_ * (screen % width), ScreenPixelsY * zoom_ * (screen / width), ScreenPixelsX * zoom_,
                      ScreenPixelsY * zoom_);
        const QSize shown = imgScreen->size();
        auto bring = [](QScrollBar* bar, int from, int to, int size) {
            int v = bar->value();
            if (from < v) v = from;
            // A screen off to the left or top is brought to the view's edge; one off to the right
            // or bottom is brought just inside, never past its start. Example: a screen at
            // 1536–2048 in an 891-pixel view from 0 moves the bar to 1157.
            if (to > v + size) v = std::min(from, to - size);
            bar->setValue(v);
        };
        bring(scrLevel, r.left(), r.right() + 1, shown.width());
        bring(scrLevelV, r.top(), r.bottom() + 1, shown.height());
        // Scrolling does not change the screen in this layout, so the screen is set here.
        c_.Doc->SetScreen(screen);
        ShowStageStatus();
        return;
    }
    // With one screen, moving the bars runs scrLevelChange, which selects and draws the screen.
    scrLevelV->setValue(screen / width);
    scrLevel->setValue(screen % width);
}

void TViewPart::ShowMode() {
    // While the TSA editor is open the picker edits blocks, whatever the mode.
    static const char* const Names[] = {"Map Editing Mode", "Object Editing Mode", "Select Mode", "Fill Mode"};
    // A TSATile of 0 or more means the block editor is open.
    if (c_.State.TSATile >= 0)
        StatusPanels[0]->setText("Block Editing");
    else
        StatusPanels[0]->setText(Names[static_cast<int>(c_.State.EditMode)]);
}

bool TViewPart::HandlePageKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!c_.Doc || (key != Qt::Key_PageUp && key != Qt::Key_PageDown)) return false;
    // Any open edit is closed before the place changes.
    c_.Doc->CommitOpenEdit();
    TDocument& doc = *c_.Doc;
    const bool up = key == Qt::Key_PageUp;
    const int levels = doc.Model().Levels.Count();
    if (!(modifiers & Qt::ShiftModifier)) {
        WorldView = false;
        // Page Up goes to the next level and Page Down to the previous, wrapping: with four
        // levels, Page Down from level 1 goes to level 4.
        const int next = up ? (doc.LevelIndex() + 1) % levels : (doc.LevelIndex() + levels - 1) % levels;
        doc.SetLevel(next);
    } else {
        const int s = doc.StageIndex(), last = doc.CurrentLevel().Stages.Count() - 1;
        const bool world = doc.CurrentLevel().HasWorldMap();
        const int edge = up ? last : 0;
        // At the last stage Page Up goes to the world map and then to the first stage; at the
        // first stage Page Down goes to it and then to the last. A level without a world map stops
        // at its ends.
        if (s == edge) {
            if (world) {
                if (!WorldView)
                    WorldView = true;
                else {
                    WorldView = false;
                    doc.SetStage(up ? 0 : last);
                }
            }
        } else if (WorldView) {
            WorldView = false;
        } else {
            doc.SetStage(up ? s + 1 : s - 1);
        }
    }
    // The view is reset even when the place did not change.
    emit placeChanged();
    ResetView();
    RedrawTSASheet();
    return true;
}

void TViewPart::GoToStage(int stage) {
    // Without a document, for a negative stage or the one already shown, nothing happens.
    if (!c_.Doc || stage < 0 || stage == c_.Doc->StageIndex()) return;
    c_.Doc->SetStage(stage);
    emit placeChanged();
    ResetView();
    RedrawTSASheet();
}

void TViewPart::ShowPlace(const TEditPlace& place) {
    TDocument& doc = *c_.Doc;
    bool changed = false;
    // Leaving the world map also goes through SetLevel, even for the same level.
    if (WorldView || place.Level != doc.LevelIndex()) {
        WorldView = false;
        doc.SetLevel(place.Level);
        changed = true;
    }
    if (place.Stage != doc.StageIndex()) {
        doc.SetStage(place.Stage);
        changed = true;
    }
    if (changed) {
        emit placeChanged();
        ResetView();
    }
    // In the whole stage the screen is always scrolled into view, even when it is already the
    // current one.
    if (place.Screen != doc.Screen() || WholeStage()) ScrollToScreen(place.Screen);
}

void TViewPart::BringIntoPicker(uint8_t block) {
    const int first = scrTiles->value(), cells = PickerCells();
    const int w = std::min<int>(block, scrTiles->maximum());
    // The view scrolls unless the block is strictly inside, away from the first and last cells.
    // Example: with block 10 first and six cells, blocks 11 to 14 leave it; 10 or 15 put the block
    // at the top.
    if (!(first < w && w < first + cells - 1)) scrTiles->setValue(w);
}

TPointer TViewPart::ToPicture(const TViewMouse& m, const TImageView& view) const {
    // Floor division, so that a point left of or above the view stays outside the picture.
    auto down = [s = view.Scale()](int v) { return v >= 0 ? v / s : -((-v + s - 1) / s); };
    return {m.Button, m.Buttons, m.Modifiers, down(m.X), down(m.Y)};
}

void TViewPart::Wheel(QPoint angle, Qt::KeyboardModifiers mods, bool picker) {
    if (!c_.Doc) return;
    // A notch is 120 units, and vertical movement is taken before horizontal; a turn of less than
    // a notch does nothing.
    const int notches = angle.y() != 0 ? -angle.y() / 120 : -angle.x() / 120;
    if (notches == 0) return;
    if (mods & Qt::ControlModifier) {
        // Wheel away from the user zooms in.
        const int zoom = std::clamp(zoom_ - notches, 1, 4);
        // Zooming out is always allowed; zooming in only to a size that fits the screen.
        if (zoom != zoom_ && (zoom < zoom_ || ZoomFits(zoom))) SetZoom(zoom);
        return;
    }
    if (picker) {
        scrTiles->setValue(scrTiles->value() + notches);
        return;
    }
    // Shift or a purely sideways wheel scrolls across, anything else scrolls down. One notch is
    // one screen with one screen shown, one block in the whole stage.
    QScrollBar* bar = (mods & Qt::ShiftModifier) || angle.y() == 0 ? scrLevel : scrLevelV;
    bar->setValue(bar->value() + notches * bar->singleStep());
}
