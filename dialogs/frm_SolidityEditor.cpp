/*
 * Shows one background page's solidity list in a table beside that page's tile sheet, drawn at
 * double scale. The constructor fixes the page and the stage palette once. Each non-spontaneous
 * show reloads list_ from the model, and FillList mirrors list_ into the table. Choosing a row
 * copies its values into the boxes below, and Edit writes the boxes back into list_ and refills
 * the table. OK first applies a pending edit, then accepts only if the last entry reaches $FF; the
 * caller reads the result through List(). CannotEdit lets the caller refuse before building the
 * dialog.
 */
#include "dialogs/frm_SolidityEditor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include "model/IniFile.h"
#include "render/Renderer.h"
#include "settings/classes_configuration.h"
#include "widgets/DialogParts.h"
#include "widgets/Prompt.h"
#include "widgets/VeskHexEdit.h"

TfrmSolidityEditor::TfrmSolidityEditor(const TROMData& model, const TScreenRef& at, TEditorConfig& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model), page_(model.Stage(at).GetBGPatternTable()), colours_(model.StagePalette(at.Level, at.Stage)), settings_(settings) {
    setObjectName("frmSolidityEditor");
    setWindowTitle("Solidity Editor");

    lvwSolidityData = new QTableWidget(0, 2, this);
    lvwSolidityData->setObjectName("lvwSolidityData");
    lvwSolidityData->setGeometry(8, 8, 233, 257);
    lvwSolidityData->setHorizontalHeaderLabels({"Up To Tile", "Tile Type"});
    lvwSolidityData->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvwSolidityData->setColumnWidth(0, 100);
    lvwSolidityData->setColumnWidth(1, 100);
    lvwSolidityData->verticalHeader()->hide();
    lvwSolidityData->verticalHeader()->setDefaultSectionSize(lvwSolidityData->fontMetrics().height() + 4);
    lvwSolidityData->setShowGrid(true);
    lvwSolidityData->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwSolidityData->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwSolidityData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwSolidityData->setWordWrap(false);
    // The chosen row stays marked while the user types in the boxes below.
    QPalette pal = lvwSolidityData->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    lvwSolidityData->setPalette(pal);

    imgTSA = new TImageView(this, 2);
    imgTSA->setObjectName("imgTSA");
    imgTSA->setGeometry(248, 8, 256, 256);

    const QLabel* upTo = NewLabel(this, "lblUpToTile", "Up To Tile:", 8, 272, 21);
    txtUpToTile = new TVeskHexEdit(this);
    txtUpToTile->setObjectName("txtUpToTile");
    txtUpToTile->setGeometry(64, 272, 50, 21);
    txtUpToTile->setMaxLength(2);
    txtUpToTile->setText("00");
    PlaceAfter(txtUpToTile, upTo, 64, 4);
    QLabel* tileType = NewLabel(this, "lblTileType", "Tile Type:", 120, 272, 21);
    PlaceAfter(tileType, txtUpToTile, 120, 6);
    cbTileType = new QComboBox(this);
    cbTileType->setObjectName("cbTileType");
    cbTileType->setGeometry(176, 272, 137, 21);
    PlaceAfter(cbTileType, tileType, 176, 4);
    cmdEdit = new QPushButton("&Edit", this);
    cmdEdit->setObjectName("cmdEdit");
    cmdEdit->setGeometry(320, 272, 75, 21);
    // With autoDefault off, Edit never becomes the default button when it gets focus, so Enter in
    // the boxes always reaches OK.
    cmdEdit->setAutoDefault(false);
    PlaceAfter(cmdEdit, cbTileType, 320, 7);
    lblHighlight = NewLabel(this, "lblHighlight", "Highlighted Tile: $00", 400, 272, 21);
    PlaceAfter(lblHighlight, cmdEdit, 400, 5);
    // Fixing the width to the widest possible text keeps the label from resizing as the pointer
    // moves.
    lblHighlight->setFixedWidth(lblHighlight->fontMetrics().horizontalAdvance("Highlighted Tile: $WW") + 2);
    // A wider font widens the window rather than cutting the label off; the buttons keep to the right edge.
    const int width = std::max(510, lblHighlight->x() + lblHighlight->width() + 4);
    setFixedSize(width, 336);

    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    // OK and Cancel are placed from the right edge: 75 wide each, at width-158 and width-78,
    // leaving a 3-pixel margin.
    cmdOK->setGeometry(width - 158, 304, 75, 25);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(width - 78, 304, 75, 25);

    connect(lvwSolidityData, &QTableWidget::itemSelectionChanged, this, &TfrmSolidityEditor::lvwSolidityDataClick);
    // Clicking a row that is already selected changes no selection, so cellClicked is also needed
    // to reload the boxes after the user typed in them.
    connect(lvwSolidityData, &QTableWidget::cellClicked, this, &TfrmSolidityEditor::lvwSolidityDataClick);
    connect(cmdEdit, &QPushButton::clicked, this, &TfrmSolidityEditor::cmdEditClick);
    connect(imgTSA, &TImageView::MouseMove, this, &TfrmSolidityEditor::imgTSAMouseMove);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmSolidityEditor::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// There are two failures: the page has no table offset at all, or its table does not read back Ok.
// An empty QString means editing can go ahead.
QString TfrmSolidityEditor::CannotEdit(const TROMData& model, const TScreenRef& at) {
    const int page = model.Stage(at).GetBGPatternTable();
    if (model.SolidityTableOffset(page) < 0)
        return "Background page $" + HexText(page) + " has no solidity table.";
    TSolidityList list;
    if (model.ReadSolidityOf(page, list) != TSolidityRead::Ok)
        return "The solidity table of background page $" + HexText(page) +
               " has no entry up to $FF before the end of its page or of the ROM, so it cannot be edited.";
    return QString();
}

void TfrmSolidityEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Restoring from minimised is a spontaneous show. Skipping the reload then keeps unapplied
    // edits in list_.
    if (!e->spontaneous()) FormShow();
}

void TfrmSolidityEditor::FormShow() {
    // list_ is emptied first, so each opening starts from the model's table and drops earlier
    // unsaved edits.
    list_.Clear();
    // Always the stage's own tiles, also while the main window shows the world map.
    TBitmap32 sheet(128, 128);
    TRenderer::DrawPatternPage(model_, sheet, colours_, settings_.LastPalTilEd(), 0, page_);
    imgTSA->SetBitmap(sheet);
    cbTileType->clear();
    for (const std::string& name : model_.TileTypeNames) cbTileType->addItem(QString::fromStdString(name));
    // Index -1 leaves the combo blank until a row is chosen, and while it is blank, Edit does
    // nothing.
    cbTileType->setCurrentIndex(-1);
    // The result is not checked here; CannotEdit makes the same read up front.
    model_.ReadSolidityOf(page_, list_);
    FillList();
}

void TfrmSolidityEditor::FillList() {
    // Blocking signals stops the rebuild from firing itemSelectionChanged, which would otherwise
    // run lvwSolidityDataClick and overwrite the boxes.
    const QSignalBlocker quiet(lvwSolidityData);
    lvwSolidityData->clearContents();
    lvwSolidityData->setRowCount(list_.Count());
    for (int i = 0; i < list_.Count(); ++i) {
        const TSolidity& s = list_[i];
        lvwSolidityData->setItem(i, 0, new QTableWidgetItem(HexText(s.UpToTile)));
        // A tile type past the end of the names list shows as an empty cell rather than reading
        // out of range.
        const QString type = s.TileType < static_cast<int>(model_.TileTypeNames.size())
                                 ? QString::fromStdString(model_.TileTypeNames[s.TileType])
                                 : QString();
        lvwSolidityData->setItem(i, 1, new QTableWidgetItem(type));
    }
    lvwSolidityData->clearSelection();
    // After a refill, no row is selected, so another Edit needs the row chosen again.
    lvwSolidityData->setCurrentCell(-1, -1);
}

int TfrmSolidityEditor::SelectedRow() const {
    const QModelIndexList rows = lvwSolidityData->selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    const int row = rows.first().row();
    // A selected row beyond list_ counts as no selection.
    return row < list_.Count() ? row : -1;
}

void TfrmSolidityEditor::lvwSolidityDataClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    txtUpToTile->setText(HexText(list_[row].UpToTile));
    cbTileType->setCurrentIndex(list_[row].TileType);
}

void TfrmSolidityEditor::cmdEditClick() {
    const int row = SelectedRow();
    // With no row or no tile type chosen, Edit silently does nothing.
    if (row < 0 || cbTileType->currentIndex() < 0) return;
    const std::optional<int> upTo = txtUpToTile->Value();
    if (!upTo) {
        TPrompter::Current().Message(this, "Up To Tile must be a hexadecimal value.");
        return;
    }
    // Only the low byte of the typed value is stored.
    list_[row].UpToTile = static_cast<uint8_t>(*upTo & 0xFF);
    list_[row].TileType = static_cast<uint8_t>(cbTileType->currentIndex());
    FillList();
}

void TfrmSolidityEditor::imgTSAMouseMove(const TViewMouse& m) {
    if (m.X < 0 || m.X >= 256 || m.Y < 0 || m.Y >= 256) return;
    // Each tile covers 16 view pixels at double scale. For example, the point (40, 20) is column
    // 2, row 1, so it names tile $12.
    lblHighlight->setText("Highlighted Tile: $" + HexText((m.Y / 16) * 16 + m.X / 16));
}

void TfrmSolidityEditor::cmdOKClick() {
    // What was typed for the chosen row and not yet applied with Edit is applied now, not dropped
    // (Enter in the box reaches OK).
    const int row = SelectedRow();
    if (row >= 0 && cbTileType->currentIndex() >= 0) {
        const std::optional<int> upTo = txtUpToTile->Value();
        if (!upTo) {
            TPrompter::Current().Message(this, "Up To Tile must be a hexadecimal value.");
            return;
        }
        // Edit runs only when the boxes differ from the row. It rereads the boxes and refills the
        // table, which clears the selection.
        if ((*upTo & 0xFF) != list_[row].UpToTile || cbTileType->currentIndex() != list_[row].TileType) cmdEditClick();
    }
    // This is the same end-at-$FF rule that CannotEdit requires of the table read from the model.
    if (list_.Empty() || list_.Last().UpToTile != 0xFF) {
        TPrompter::Current().Message(this, "The last solidity setting must be up to $FF.");
        return;
    }
    accept();
}
