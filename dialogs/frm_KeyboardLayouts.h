#pragma once
// The editor's keys and mouse gestures, as the main window lists them from its commands.

#include <QDialog>

class QPlainTextEdit;

class TfrmKeyboardLayout : public QDialog {
    Q_OBJECT
public:
    TfrmKeyboardLayout(const QString& text, QWidget* parent);
    QPlainTextEdit* mmoKeyboardLayout;
};
