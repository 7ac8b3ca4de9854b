#pragma once
// A special object's screen, kind and four further bytes.

#include <QDialog>

#include "model/classes_specobj.h"

class QComboBox;
class TROMData;
struct TScreenRef;
class TVeskHexEdit;

class TfrmSpecialObjProperties : public QDialog {
    Q_OBJECT
public:
    TfrmSpecialObjProperties(TROMData& rom, const TScreenRef& at, int objectIndex, QWidget* parent);
    QComboBox* ComboBox1;  // "Room:": the screen position the object stands on
    QComboBox* ComboBox2;  // "ID:": the object's kind
    TVeskHexEdit* VeskHexEdit[4];
    // Checks every box; tells the user and stays open when one cannot be read.
    void cmdOKClick();
    // After OK: the object as the boxes say. The caller writes it.
    TSpecObj Chosen() const { return chosen_; }

private:
    const TSpecObj& object_;
    TSpecObj chosen_;
};
