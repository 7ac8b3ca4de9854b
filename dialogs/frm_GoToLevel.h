#pragma once
// Go To Stage: the stages of the current level, the current one selected.

#include <QDialog>

class QListWidget;
class TROMData;
struct TScreenRef;

class TfrmGoToLevel : public QDialog {
    Q_OBJECT
public:
    TfrmGoToLevel(const TROMData& rom, const TScreenRef& at, QWidget* parent);
    int ChosenStage = -1;
    QListWidget* lstLevels;
    void cmdOKClick();

private:
    void FormShow();
    const TROMData& rom_;
    int level_, stage_;
};
