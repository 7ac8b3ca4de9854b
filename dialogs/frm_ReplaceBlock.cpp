/*
 * Builds the Replace Block dialog: two hexadecimal boxes prefilled with the two blocks passed in,
 * three scope buttons, and OK and Cancel. The caller runs the dialog, and after Accepted reads
 * From, To and Scope. OK goes through cmdOKClick, which keeps the dialog open until both boxes
 * parse and only then stores them. Scope is read from the radio buttons at the moment it is
 * called, while From and To hold what OK stored.
 */
#include "dialogs/frm_ReplaceBlock.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "widgets/Prompt.h"
#include "widgets/DialogParts.h"
#include "widgets/VeskHexEdit.h"

TfrmReplaceBlock::TfrmReplaceBlock(int from, int to, bool selection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      from_(from), to_(to) {
    setObjectName("frmReplaceBlock");
    setWindowTitle("Replace Block");
    auto* form = new QFormLayout;
    txtFrom = new TVeskHexEdit(this);
    txtFrom->setObjectName("txtFrom");
    txtTo = new TVeskHexEdit(this);
    txtTo->setObjectName("txtTo");
    for (TVeskHexEdit* box : {txtFrom, txtTo}) {
        box->setMaxLength(2);
        // Three wide glyphs plus a margin leave room for two hex digits in any font.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance("WWW") + 12);
    }
    txtFrom->setText(HexText(from));
    txtTo->setText(HexText(to));
    form->addRow("Replace block $", txtFrom);
    form->addRow("by block $", txtTo);

    auto* where = new QGroupBox("In", this);
    auto* whereLayout = new QVBoxLayout(where);
    rdoSelection = new QRadioButton("the selection", where);
    rdoSelection->setObjectName("rdoSelection");
    rdoStage = new QRadioButton("this stage", where);
    rdoStage->setObjectName("rdoStage");
    rdoLevel = new QRadioButton("every stage of this level", where);
    rdoLevel->setObjectName("rdoLevel");
    for (QRadioButton* b : {rdoSelection, rdoStage, rdoLevel}) whereLayout->addWidget(b);
    // With no selection its button is disabled and "this stage" is checked instead, so a disabled
    // button is never the checked one.
    rdoSelection->setEnabled(selection);
    (selection ? rdoSelection : rdoStage)->setChecked(true);

    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(where);
    layout->addLayout(buttons);
    // SetFixedSize gives the dialog the size its layout asks for and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmReplaceBlock::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmReplaceBlock::TScope TfrmReplaceBlock::Scope() const {
    if (rdoSelection->isChecked()) return TScope::Selection;
    // Stage is the fallback whenever neither the selection nor the level button is checked.
    return rdoLevel->isChecked() ? TScope::Level : TScope::Stage;
}

void TfrmReplaceBlock::cmdOKClick() {
    const std::optional<int> from = txtFrom->Value(), to = txtTo->Value();
    if (!from || !to) {
        // When both boxes fail, the message names the text of txtFrom, because that box is tested
        // first.
        TPrompter::Current().Message(this, QString("\"%1\" is not a block number.").arg(!from ? txtFrom->text() : txtTo->text()));
        return;
    }
    // Only the low byte is kept. For example, 0x1AB would become 0xAB.
    from_ = *from & 0xFF;
    to_ = *to & 0xFF;
    accept();
}
