/*
 * Lists the stages of the level at `at` as one-based "level-stage" labels, with the current stage
 * selected. OK or a double click stores the selected row in ChosenStage and accepts; Cancel leaves
 * ChosenStage at -1.
 */
#include "dialogs/frm_GoToLevel.h"

#include <QListWidget>
#include <QPushButton>

#include "model/classes_romdata.h"

TfrmGoToLevel::TfrmGoToLevel(const TROMData& rom, const TScreenRef& at, QWidget* parent)
    : QDialog(parent), rom_(rom), level_(at.Level), stage_(at.Stage) {
    setObjectName("frmGoToLevel");
    setWindowTitle("Go To Stage....");
    setFixedSize(264, 215);
    lstLevels = new QListWidget(this);
    lstLevels->setObjectName("lstLevels");
    lstLevels->setGeometry(8, 8, 249, 169);
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setGeometry(104, 184, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("cmdCancel");
    cancel->setGeometry(184, 184, 75, 25);
    connect(ok, &QPushButton::clicked, this, &TfrmGoToLevel::cmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstLevels, &QListWidget::itemDoubleClicked, this, &TfrmGoToLevel::cmdOKClick);
    FormShow();
}

void TfrmGoToLevel::FormShow() {
    lstLevels->clear();
    // Level 1 with three stages gives "2-1", "2-2", "2-3"; each row index equals the zero-based
    // stage number.
    for (int s = 0; s < rom_.Level(level_).Stages.Count(); ++s) lstLevels->addItem(QString("%1-%2").arg(level_ + 1).arg(s + 1));
    lstLevels->setCurrentRow(stage_);
}

void TfrmGoToLevel::cmdOKClick() {
    // currentRow is -1 when no row is selected, so an accepted dialog can still report -1.
    ChosenStage = lstLevels->currentRow();
    accept();
}
