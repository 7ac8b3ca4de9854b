/*
 * Edits a copy of one special object of a stage: its room (an editable combo of hex screen
 * numbers), its kind (from SpecObjNames) and its four Extra bytes in two-digit hex boxes. The
 * constructor keeps a reference to the stage's object and fills the boxes from it. OK checks every
 * field before touching chosen_, then builds chosen_ from object_ with the new values. The stage's
 * object is not written here; the caller takes Chosen().
 */
#include "dialogs/frm_SpecialObjProperties.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "widgets/Prompt.h"
#include "widgets/VeskHexEdit.h"
#include "model/classes_romdata.h"

TfrmSpecialObjProperties::TfrmSpecialObjProperties(TROMData& rom, const TScreenRef& at, int objectIndex, QWidget* parent)
    : QDialog(parent), object_(rom.Stage(at).SpecObjs->Items(objectIndex)) {
    setObjectName("frmSpecialObjProperties");
    setWindowTitle("Special Object Properties");
    setFixedSize(400, 192);
    int labelsEnd = 0;
    // Each label also pushes labelsEnd out to its right edge. That value later decides where the
    // boxes go.
    auto label = [&](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        // The 3-pixel drop lines the label's text up with the taller box beside it.
        l->move(x, y + 3);
        l->adjustSize();
        labelsEnd = std::max(labelsEnd, l->x() + l->width());
    };
    label("lblRoom", "Room:", 8, 8);
    label("lblID", "ID:", 8, 32);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->setGeometry(80, 8, 145, 22);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setGeometry(80, 32, 145, 22);
    for (int i = 0; i < 4; ++i) {
        // The name points into a temporary that lives until the end of the full expression, which
        // outlasts the setObjectName call inside the lambda.
        label(QString("lblUnknown%1").arg(i + 1).toLatin1().constData(), QString("Unknown %1:").arg(i + 1), 8, 56 + 24 * i);
        VeskHexEdit[i] = new TVeskHexEdit(this);
        VeskHexEdit[i]->setObjectName(QString("VeskHexEdit%1").arg(i + 1));
        VeskHexEdit[i]->setMaxLength(2);
        VeskHexEdit[i]->setGeometry(80, 56 + 24 * i, 49, 21);
        VeskHexEdit[i]->setText(QString::fromStdString(HexByte(object_.Extra[static_cast<size_t>(i)])));
    }
    // The boxes keep a gap after the widest label, whatever the font.
    const int boxes = std::max(80, labelsEnd + 6);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, VeskHexEdit[0], VeskHexEdit[1], VeskHexEdit[2], VeskHexEdit[3]})
        w->move(boxes, w->y());
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setGeometry(240, 160, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("cmdCancel");
    cancel->setGeometry(320, 160, 75, 25);
    connect(ok, &QPushButton::clicked, this, &TfrmSpecialObjProperties::cmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // At least one room is listed even for a stage reporting zero screens.
    const int screens = std::max(1, rom.Stage(at).ScreenCount());
    for (int s = 0; s < screens; ++s) ComboBox1->addItem(QString::fromStdString(HexByte(s)));
    // On an editable combo this sets the edit text even when the object's screen is not among the
    // listed rooms.
    ComboBox1->setCurrentText(QString::fromStdString(HexByte(object_.Screen)));
    for (const std::string& name : rom.SpecObjNames) ComboBox2->addItem(QString::fromStdString(name));
    ComboBox2->setCurrentIndex(object_.Kind);
}

void TfrmSpecialObjProperties::cmdOKClick() {
    // The room is parsed from the text, so a typed value outside the list is accepted if it lies
    // in 00 to FF.
    const auto room = ParseHex(Trim(ComboBox1->currentText().toStdString()));
    if (!room || *room < 0 || *room > 255) {
        TPrompter::Current().Message(this, "Room must be a hexadecimal value from 00 to FF.");
        return;
    }
    int extra[4];
    for (int i = 0; i < 4; ++i) {
        const auto v = VeskHexEdit[i]->Value();
        if (!v) {
            TPrompter::Current().Message(this, QString("Unknown %1 must be a hexadecimal value.").arg(i + 1));
            return;
        }
        extra[i] = *v;
    }
    // chosen_ is only assigned after every check passes, so a refused OK leaves it as it was.
    chosen_ = object_;
    chosen_.Screen = static_cast<uint8_t>(*room);
    // With no kind chosen, the object keeps its old kind.
    if (ComboBox2->currentIndex() >= 0) chosen_.Kind = static_cast<uint8_t>(ComboBox2->currentIndex());
    // Each Extra value is narrowed to uint8_t, keeping its low byte.
    for (int i = 0; i < 4; ++i) chosen_.Extra[static_cast<size_t>(i)] = static_cast<uint8_t>(extra[i]);
    accept();
}
