/*
 * Edits one stage of the model, named by level and stage at construction, across four tabs: rooms,
 * background page, sprite page with its enemies, and sprite changes. A show that the program asks
 * for runs FormShow, which hides the sprite-changes tab on dam stages and calls ShowSettings to
 * load every widget and draw the previews. Scroll bars, radio groups and focus or typing in the
 * sprite-change boxes redraw their 128-pixel pattern pages. OK only checks the boxes and accepts,
 * and ApplySettings writes the values back afterwards. The background page is not written there
 * and is read through BGPage instead.
 */
#include "dialogs/frm_LevelSettings.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>

#include "model/IniFile.h"
#include "render/Renderer.h"
#include "widgets/DialogParts.h"
#include "widgets/Prompt.h"
#include "widgets/VeskHexEdit.h"

namespace {

// A tab widget that never scrolls or shortens its captions, so the constructor can widen the
// dialog to fit the full tab bar.
class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* parent) : QTabWidget(parent) {
        // Every caption whole: the dialog grows to fit the tabs.
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
    }
};

// The page bar sits right of its label's widest text and ends where the page picture ends.
QScrollBar* NewPageBar(QWidget* parent, const char* name, const QLabel* label, const QString& widest) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    // For example, a label at x = 8 whose widest text is 150 px gives x = 164 and width min(121,
    // 264 - 164) = 100. The bar therefore ends at 264, the right edge of the 256-px page view that
    // sits at x = 8. The bar never starts left of 144.
    const int x = std::max(144, label->x() + label->fontMetrics().horizontalAdvance(widest) + 6);
    bar->setGeometry(x, 8, std::min(121, 8 + 256 - x), 17);
    bar->setSingleStep(1);
    // A page step of 1 means a click on the track moves one page, just as an arrow click does.
    bar->setPageStep(1);
    return bar;
}

// A radio group "Interleave Type:" with "None" and "Interleave-4", the second chosen.
QGroupBox* NewInterleaveGroup(QWidget* parent, const char* name, int x, int y, QButtonGroup*& items) {
    auto* box = new QGroupBox("Interleave Type:", parent);
    box->setObjectName(name);
    box->setGeometry(x, y, 129, 65);
    items = new QButtonGroup(box);
    const char* captions[2] = {"None", "Interleave-4"};
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(captions[i], box);
        r->setObjectName(QString(name) + QString::number(i));
        r->setGeometry(8, 18 + 20 * i, 113, 19);
        items->addButton(r, i);
    }
    items->button(1)->setChecked(true);
    return box;
}

// The view is 256 px square and is made with 2, while DrawPage fills it with a 128-px bitmap.
TImageView* NewPageView(QWidget* parent, const char* name, int x, int y) {
    auto* v = new TImageView(parent, 2);
    v->setObjectName(name);
    v->setGeometry(x, y, 256, 256);
    return v;
}
}  // namespace

// With CustomizeWindowHint, only the listed title, system menu and close button appear. The dialog
// stores level and stage numbers and looks the stage up again each time rather than holding it.
TfrmLevelSettings::TfrmLevelSettings(TROMData& model, const TScreenRef& at, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model), level_(at.Level), stage_(at.Stage) {
    setObjectName("frmLevelSettings");
    setWindowTitle("Level Settings");
    setFixedSize(432, 398);

    pgcPatternTableSettings = new TPageControl(this);
    pgcPatternTableSettings->setObjectName("pgcPatternTableSettings");
    pgcPatternTableSettings->setGeometry(8, 8, 417, 353);
    // Pages are created without a parent, and addTab reparents them to the tab widget. Each tab's
    // tooltip repeats its caption.
    auto tab = [&](const char* name, const QString& caption) {
        auto* page = new QWidget;
        page->setObjectName(name);
        const int index = pgcPatternTableSettings->addTab(page, caption);
        pgcPatternTableSettings->setTabToolTip(index, caption);
        return page;
    };

    QWidget* general = tab("tshGeneral", "General");
    NewLabel(general, "lblWidth", "Width:", 8, 8, 21);
    txtWidth = new QLineEdit("0", general);
    txtWidth->setObjectName("txtWidth");
    txtWidth->setGeometry(80, 8, 49, 21);
    txtWidth->setMaxLength(2);
    txtWidth->setEnabled(false);
    PlaceAfter(txtWidth, general->findChild<QLabel*>("lblWidth"), 80);
    NewLabel(general, "lblHeight", "Height:", 224, 8, 21);
    txtHeight = new QLineEdit("0", general);
    txtHeight->setObjectName("txtHeight");
    txtHeight->setGeometry(296, 8, 49, 21);
    txtHeight->setEnabled(false);
    PlaceAfter(txtHeight, general->findChild<QLabel*>("lblHeight"), 296);
    const QLabel* roomsUsed = NewLabel(general, "lblRoomsUsed", "Rooms Used:", 8, 32, 17);
    lstRooms = new QListWidget(general);
    lstRooms->setObjectName("lstRooms");
    lstRooms->setGeometry(80, 32, 145, 145);
    PlaceAfter(lstRooms, roomsUsed, 80);

    QWidget* bg = tab("tshBGPatternTable", "BG Pattern Table Settings");
    lblBGPatternTable = NewLabel(bg, "lblBGPatternTable", "BG Pattern Table : (00)", 8, 8, 17);
    scrBGSetting = NewPageBar(bg, "scrBGSetting", lblBGPatternTable, "BG Pattern Table : (FF)");
    imgBGPatternTable = NewPageView(bg, "imgBGPatternTable", 8, 32);

    QWidget* spr = tab("tshSprPatternTable", "Sprite Pattern Table Settings");
    lblSprPatternTable = NewLabel(spr, "lblSprPatternTable", "Spr Pattern Table : (00)", 8, 8, 17);
    scrSprSetting = NewPageBar(spr, "scrSprSetting", lblSprPatternTable, "Spr Pattern Table : (FF)");
    imgSprPatternTable = NewPageView(spr, "imgSprPatternTable", 8, 32);
    rdgInterLeave = NewInterleaveGroup(spr, "rdgInterLeave", 272, 8, rdgInterLeaveItems);
    lstAvailableEnemies = new QListWidget(spr);
    lstAvailableEnemies->setObjectName("lstAvailableEnemies");
    // Six names whole: as tall as six rows, as wide as the page leaves, no scroll bars.
    lstAvailableEnemies->setGeometry(272, 80, 121, 113);
    lstAvailableEnemies->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstAvailableEnemies->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QWidget* changes = tab("tshSpriteChanges", "Sprite Changes");
    const QLabel* spriteChanges = NewLabel(changes, "lblSpriteChanges", "Sprite Changes:", 8, 8, 21);
    // The first box sits at least at x = 96, or 4 px right of the label. With a label at 8 that is
    // 100 px wide, the boxes go to 112, 168, 224 and 280, each 49 px wide with 7-px gaps.
    const int firstBox = std::max(96, spriteChanges->x() + spriteChanges->width() + 4);
    for (int k = 0; k < 4; ++k) {
        txtSpriteChange[k] = new TVeskHexEdit(changes);
        txtSpriteChange[k]->setObjectName(QString("txtSpriteChange%1").arg(k + 1));
        txtSpriteChange[k]->setGeometry(firstBox + 56 * k, 8, 49, 21);
        txtSpriteChange[k]->setMaxLength(2);
        txtSpriteChange[k]->setText("00");
        // Focus and key events of each box go through eventFilter, which drives the sprite-change
        // preview.
        txtSpriteChange[k]->installEventFilter(this);
    }
    imgSpriteChange = NewPageView(changes, "imgSpriteChange", 8, 40);
    rdgSpriteChange = NewInterleaveGroup(changes, "rdgSpriteChange", 272, 40, rdgSpriteChangeItems);

    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(272, 368, 75, 25);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(352, 368, 75, 25);
    // Qt has no rows of tabs: the page control widens until every caption shows whole.
    const int tabs = pgcPatternTableSettings->tabBar()->sizeHint().width();
    // For example, a tab bar hint of 450 against the 417-px page control gives extra = 37. The
    // page control grows to 454, both buttons move 37 px right, and the dialog grows to 469.
    const int extra = std::max(0, tabs + 4 - pgcPatternTableSettings->width());
    if (extra > 0) {
        pgcPatternTableSettings->resize(pgcPatternTableSettings->width() + extra, pgcPatternTableSettings->height());
        cmdOK->move(cmdOK->x() + extra, cmdOK->y());
        cmdCancel->move(cmdCancel->x() + extra, cmdCancel->y());
        setFixedSize(width() + extra, height());
    }

    connect(lstRooms, &QListWidget::itemDoubleClicked, this, &TfrmLevelSettings::lstRoomsDblClick);
    connect(scrBGSetting, &QScrollBar::valueChanged, this, &TfrmLevelSettings::scrBGSettingChange);
    connect(scrSprSetting, &QScrollBar::valueChanged, this, &TfrmLevelSettings::scrSprSettingChange);
    // The clicked id is dropped here, because DrawSprPage reads checkedId itself.
    connect(rdgInterLeaveItems, &QButtonGroup::idClicked, this, &TfrmLevelSettings::DrawSprPage);
    connect(rdgSpriteChangeItems, &QButtonGroup::idClicked, this, &TfrmLevelSettings::DrawSpriteChange);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmLevelSettings::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The stage is looked up through the model on every call, so the dialog never keeps a reference to
// it.
TSideScrLevel& TfrmLevelSettings::Stage() const { return model_.Stage(level_, stage_); }

// For example, a CHRCount of 16 gives pages 0 to 31. A CHRCount of 0 gives -1, which the callers
// raise to 0.
int TfrmLevelSettings::HighestPage() const { return 2 * model_.CHRCount() - 1; }

// ApplySettings does not write the background page, so callers read the bar's value here.
int TfrmLevelSettings::BGPage() const { return scrBGSetting->value(); }

void TfrmLevelSettings::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, for example when restoring a minimised
    // window. They do not reload, so edits in progress are kept.
    if (!e->spontaneous()) FormShow();
}

void TfrmLevelSettings::FormShow() {
    // SpriteChangesTab is index 3, the fourth tab.
    pgcPatternTableSettings->setTabVisible(SpriteChangesTab, !Stage().IsDamStage);
    ShowSettings();
}

void TfrmLevelSettings::ShowSettings() {
    const TSideScrLevel& stage = Stage();
    txtWidth->setText(QString::number(stage.Width()));
    txtHeight->setText(QString::number(stage.Height()));
    txtWidth->setEnabled(false);
    txtHeight->setEnabled(false);

    lstRooms->clear();
    // Rooms are listed row by row, Width × Height of them, so list index i is the same i that
    // ApplySettings passes to SetRoom.
    for (int i = 0; i < stage.Width() * stage.Height(); ++i) lstRooms->addItem(HexText(stage.GetRoom(i)));
    lstRooms->scrollToTop();

    // The preview starts at page 0. Filling the boxes with setText below sends neither focus nor
    // key events, so it stays at page 0 until a box is entered.
    SpriteChangePage = 0;
    DrawSpriteChange();

    const int p = std::max(0, HighestPage());
    // Ranges are set before values because setValue clamps to the current range.
    scrBGSetting->setRange(0, p);
    scrSprSetting->setRange(0, p);
    // A stored page beyond the ROM's last puts its bar at the last page.
    scrBGSetting->setValue(std::min<int>(stage.GetBGPatternTable(), p));
    // setValue emits valueChanged only when the value changes, so the page is drawn here
    // explicitly too.
    DrawBGPage();
    scrSprSetting->setValue(std::min<int>(stage.GetSprPatternTable(), p));
    DrawSprPage();

    for (int k = 0; k < 4; ++k) txtSpriteChange[k]->setText(HexText(stage.GetSpriteChange(k)));

    lstAvailableEnemies->clear();
    int widest = 0;
    for (int slot = 0; slot < 6; ++slot) {
        // The six enemies come from the stored sprite pattern table, not from the bar, and the
        // list is not refilled when the bar moves.
        const QString name = QString::fromStdString(model_.EnemyNames[model_.EnemyTypeFor(stage.GetSprPatternTable(), static_cast<uint8_t>(slot))]);
        lstAvailableEnemies->addItem(name);
        widest = std::max(widest, lstAvailableEnemies->fontMetrics().horizontalAdvance(name));
    }
    const int frame = 2 * lstAvailableEnemies->frameWidth() + 8;
    const int room = lstAvailableEnemies->parentWidget()->width() - lstAvailableEnemies->x() - 4;
    const int rows = 6 * std::max(lstAvailableEnemies->sizeHintForRow(0), 1) + 2 * lstAvailableEnemies->frameWidth();
    // For example, a widest name of 150 px with a frame width of 1 asks for 160. On a 409-px page
    // with the list at x = 272 there is room for 133, so the list is 133 wide; it is never
    // narrower than 121 or shorter than 113.
    lstAvailableEnemies->resize(std::clamp(widest + frame, 121, std::max(121, room)), std::max(113, rows));
}

void TfrmLevelSettings::DrawPage(TImageView* view, int page, int layout) {
    TBitmap32 picture(128, 128);
    // Every page is drawn with the current stage's palette. Layout 0 is used for the background
    // page, and the checked radio id is used for the sprite pages.
    TRenderer::DrawPatternPage(model_, picture, model_.StagePalette(level_, stage_), 0, layout, page);
    view->SetBitmap(picture);
}

void TfrmLevelSettings::DrawBGPage() { DrawPage(imgBGPatternTable, scrBGSetting->value(), 0); }
void TfrmLevelSettings::DrawSprPage() { DrawPage(imgSprPatternTable, scrSprSetting->value(), rdgInterLeaveItems->checkedId()); }
void TfrmLevelSettings::DrawSpriteChange() { DrawPage(imgSpriteChange, SpriteChangePage, rdgSpriteChangeItems->checkedId()); }

void TfrmLevelSettings::scrBGSettingChange() {
    lblBGPatternTable->setText("BG Pattern Table : (" + HexText(scrBGSetting->value()) + ")");
    // The label is resized to its new text. The bar stays where NewPageBar put it, right of the
    // widest text "(FF)".
    lblBGPatternTable->adjustSize();
    DrawBGPage();
}

void TfrmLevelSettings::scrSprSettingChange() {
    lblSprPatternTable->setText("Spr Pattern Table : (" + HexText(scrSprSetting->value()) + ")");
    lblSprPatternTable->adjustSize();
    DrawSprPage();
}

// An empty box previews page 0. For example, with a highest page of 31, a value of 64 previews
// page 31.
void TfrmLevelSettings::txtSpriteChange1Enter(TVeskHexEdit* box) {
    if (box->text().isEmpty()) {
        SpriteChangePage = 0;
    } else {
        // Pasted text that is not hexadecimal names no page: the preview stays.
        const std::optional<int> v = box->Value();
        if (!v) return;
        const int p = std::max(0, HighestPage());
        SpriteChangePage = static_cast<uint8_t>(*v > p ? p : *v);
    }
    DrawSpriteChange();
}

bool TfrmLevelSettings::eventFilter(QObject* watched, QEvent* e) {
    // The key release is used because the box's text has already changed by the time the key comes
    // up.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::KeyRelease)
        for (TVeskHexEdit* box : txtSpriteChange)
            if (watched == box) txtSpriteChange1Enter(box);
    // The base class then handles the event, so the boxes still receive every event.
    return QDialog::eventFilter(watched, e);
}

void TfrmLevelSettings::lstRoomsDblClick() {
    QListWidgetItem* row = lstRooms->currentItem();
    // Only a row that is both current and selected is edited.
    if (!row || !row->isSelected()) return;
    const std::optional<QString> typed = TPrompter::Current().Input(this, "Enter new value", "Enter new value", row->text());
    // A cancelled prompt falls back to the row's own text, which is then checked and written back
    // like typed text.
    const QString text = typed.value_or(row->text());
    // Text that does not parse as hexadecimal leaves the row as it was and shows a message.
    if (ParseHex(text.toStdString()))
        row->setText(text);
    else
        TPrompter::Current().Message(this, "You need to enter a valid hexadecimal value. Not " + text + ".");
}

void TfrmLevelSettings::cmdOKClick() {
    // Nothing is written unless every box can be read (room rows are checked as they are typed).
    for (int k = 0; k < 4; ++k)
        if (!txtSpriteChange[k]->Value()) {
            TPrompter::Current().Message(this, QString("Sprite Change %1 must be a hexadecimal value.").arg(k + 1));
            return;
        }
    // Accepting writes nothing. The caller applies the values with ApplySettings.
    accept();
}

void TfrmLevelSettings::ApplySettings() {
    TSideScrLevel& stage = Stage();
    for (int i = 0; i < lstRooms->count(); ++i)
        if (const auto v = ParseHex(lstRooms->item(i)->text().toStdString())) stage.SetRoom(i, static_cast<uint8_t>(*v & 0xFF));
    // The bar was clamped in ShowSettings, so a stored page above the highest page is written back
    // as the highest.
    stage.SetSprPatternTable(static_cast<uint8_t>(scrSprSetting->value()));
    // Also for a dam stage, whose tab is hidden: its four values go back as they were read.
    for (int k = 0; k < 4; ++k)
        if (const auto v = txtSpriteChange[k]->Value()) stage.SetSpriteChange(k, static_cast<uint8_t>(*v & 0xFF));
}
