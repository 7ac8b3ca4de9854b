/*
 * Shows the iNES header facts of the document's model: the file name, the mapper number and name
 * (with a note when a DiskDude tag is present), the PRG and CHR counts and the file size. The
 * constructor builds the widgets and then fills them through FormShow. The restore button runs
 * RestoreHeader inside an edit named "Restore Header", commits it, and calls FormShow again so the
 * labels show the restored values before the message appears.
 */
#include "dialogs/frm_FileProperties.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/Prompt.h"
#include "document/Document.h"

TfrmFileProperties::TfrmFileProperties(TDocument& document, QWidget* parent) : QDialog(parent), document_(document) {
    setObjectName("frmFileProperties");
    setWindowTitle("Properties");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Filename:", this));
    txtFilename = new QLineEdit(this);
    txtFilename->setObjectName("txtFilename");
    txtFilename->setReadOnly(true);
    txtFilename->setMinimumWidth(320);
    row->addWidget(txtFilename);
    layout->addLayout(row);
    // Each call adds a named label to the vertical layout in call order, so the four labels stack
    // as mapper, PRG, CHR, size.
    auto label = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        layout->addWidget(l);
        return l;
    };
    lblMemoryMapper = label("lblMemoryMapper");
    lblPRGCount = label("lblPRGCount");
    lblCHRCount = label("lblCHRCount");
    lblFileSize = label("lblFileSize");
    auto* buttons = new QHBoxLayout;
    auto* restore = new QPushButton("Restore iNES Header To Default", this);
    restore->setObjectName("cmdRestoreHeaderToDefault");
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    buttons->addWidget(restore);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The window takes the layout's size and cannot be resized, growing only if a long file name
    // widens the row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(restore, &QPushButton::clicked, this, &TfrmFileProperties::cmdRestoreHeaderToDefaultClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last because it writes to every label and the file name box, which must already exist.
    FormShow();
}

void TfrmFileProperties::FormShow() {
    const TROMData& rom = document_.Model();
    txtFilename->setText(QString::fromStdString(rom.ROMFileName()));
    lblCHRCount->setText(QString("CHR Count: %1").arg(rom.CHRCount()));
    lblPRGCount->setText(QString("PRG Count: %1").arg(rom.PRGCount()));
    QString mapper = QString("Memory Mapper: %1 (%2)").arg(rom.MapperNumber()).arg(QString::fromStdString(rom.MapperName()));
    if (rom.HasDiskDudeTag()) mapper += " (Diskdude Tag Present)";
    lblMemoryMapper->setText(mapper);
    lblFileSize->setText(QString("File Size: %1 bytes").arg(rom.FileSize()));
}

void TfrmFileProperties::cmdRestoreHeaderToDefaultClick() {
    // The header change happens between Edit and Commit, so it is recorded as a single edit of the
    // document.
    TEditTransaction edit = document_.Edit("Restore Header");
    document_.Model().RestoreHeader();
    edit.Commit();
    // Refilled before the message so the dialog already shows the new header while the prompt is
    // up.
    FormShow();
    TPrompter::Current().Message(this, "Header restored.");
}
