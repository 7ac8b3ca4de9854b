#pragma once
// What the iNES header says, and putting it back to the values the data file expects.

#include <QDialog>

class QLabel;
class QLineEdit;
class TDocument;

class TfrmFileProperties : public QDialog {
    Q_OBJECT
public:
    TfrmFileProperties(TDocument& document, QWidget* parent);
    QLineEdit* txtFilename;
    QLabel* lblMemoryMapper;
    QLabel* lblPRGCount;
    QLabel* lblCHRCount;
    QLabel* lblFileSize;
    void FormShow();
    void cmdRestoreHeaderToDefaultClick();

private:
    TDocument& document_;
};
