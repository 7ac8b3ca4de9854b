#pragma once
// Replace Block: every use of one block by another, in the selection, the stage or the level. The
// dialog only asks; its caller makes the edit.

#include <QDialog>
#include <optional>

class QRadioButton;
class QPushButton;
class TVeskHexEdit;

class TfrmReplaceBlock : public QDialog {
    Q_OBJECT
public:
    enum class TScope { Selection, Stage, Level };
    // from, to: the blocks offered (the Left block and the Middle block); selection: whether there is one.
    TfrmReplaceBlock(int from, int to, bool selection, QWidget* parent);

    int From() const { return from_; }
    int To() const { return to_; }
    TScope Scope() const;

    TVeskHexEdit* txtFrom;
    TVeskHexEdit* txtTo;
    QRadioButton* rdoSelection;
    QRadioButton* rdoStage;
    QRadioButton* rdoLevel;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Reads both boxes; refuses with a message naming the box that holds no block number.
    void cmdOKClick();

private:
    int from_, to_;
};
