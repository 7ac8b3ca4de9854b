// The hexadecimal edit box: the key filter and the reading of its value.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QtTest>

#include "widgets/VeskHexEdit.h"

namespace {

// A key as the platform delivers it: Ctrl+letter arrives as a control character.
void Key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Sending straight to w, press then release, needs neither focus nor a shown window; the text
    // carries the character the filter sees.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void Type(QWidget* w, const QString& chars) {
    // The key code is the upper-case letter, as Qt's letter keys are, while the text keeps the
    // typed case, so 'a' and 'A' differ only in their text.
    for (QChar c : chars) Key(w, c.toUpper().unicode(), QString(c));
}

// Maps a letter to its control character, 'A' to 1 and 'V' to 22, as the platform sends with Ctrl
// held.
QString Control(char letter) { return QString(QChar(letter - 'A' + 1)); }

}  // namespace

class TestVeskHexEdit : public QObject {
    Q_OBJECT
private slots:
    // Every code below 256 is tried; only backspace (8) and the hex digits pass, in code order,
    // and other scripts' digits and full-width forms are refused.
    void filterPassesHexDigitsAndBackspaceOnly() {
        QString passed;
        for (int code = 0; code < 256; ++code)
            if (TVeskHexEdit::Accepts(QChar(code))) passed += QChar(code);
        QCOMPARE(passed, QString("\b0123456789ABCDEFabcdef"));
        for (QChar c : {QChar(0x0660), QChar(0xFF10), QChar(0xFF21)}) QVERIFY(!TVeskHexEdit::Accepts(c));  // other digits and letters
    }

    void typingOtherCharactersChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("g") << "g";
        QTest::newRow("space") << " ";
        QTest::newRow("minus") << "-";
        QTest::newRow("dollar") << "$";
        QTest::newRow("G") << "G";
        QTest::newRow("x") << "x";
    }
    void typingOtherCharactersChangesNothing() {
        QFETCH(QString, typed);
        TVeskHexEdit box;
        // The box holds "1" with the caret at the end and room for one more character, so only the
        // key filter can refuse what is typed.
        box.setMaxLength(2);
        box.setText("1");
        box.end(false);
        Type(&box, typed);
        QCOMPARE(box.text(), QString("1"));
    }

    // Return and Enter must reach the default OK button and Escape must reject; the result is
    // preset to -1, so a key the box swallowed would leave it at -1.
    void enterAndEscapeReachTheDialog() {
        struct Case {
            int key;
            QString text;
            int result;
        };
        for (const Case& c : {Case{Qt::Key_Return, "\r", QDialog::Accepted}, Case{Qt::Key_Enter, "\r", QDialog::Accepted},
                              Case{Qt::Key_Escape, QString(QChar(27)), QDialog::Rejected}}) {
            QDialog dialog;
            auto* box = new TVeskHexEdit(&dialog);
            auto* ok = new QPushButton("OK", &dialog);
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(box);
            layout->addWidget(ok);
            dialog.setResult(-1);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            box->setFocus();
            box->setText("1F");
            QTest::keyClick(box, static_cast<Qt::Key>(c.key));
            QCOMPARE(dialog.result(), c.result);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(box->text(), QString("1F"));
        }
    }

    // Typed case is kept, and "aB" reads as 0xAB, that is 171; the maximum length of 2 refuses a
    // third digit.
    void caseIsKeptAndReadAsHex() {
        TVeskHexEdit box;
        box.setMaxLength(2);
        Type(&box, "a");
        Type(&box, "B");
        QCOMPARE(box.text(), QString("aB"));
        QCOMPARE(box.Value(), std::optional<int>(0xAB));
        // A third digit is refused by the length.
        Type(&box, "7");
        QCOMPARE(box.text(), QString("aB"));
    }

    void editingKeysWork() {
        TVeskHexEdit box;
        box.setMaxLength(2);
        // "4c", Backspace gives "4", "e" gives "4e", two Lefts put the caret at the start, Delete
        // leaves "e", and End then "0" gives "e0".
        Type(&box, "4c");
        Key(&box, Qt::Key_Backspace, QString(QChar(8)));
        QCOMPARE(box.text(), QString("4"));
        Type(&box, "e");
        Key(&box, Qt::Key_Left, QString());
        Key(&box, Qt::Key_Left, QString());
        Key(&box, Qt::Key_Delete, QString(QChar(127)));
        QCOMPARE(box.text(), QString("e"));
        Key(&box, Qt::Key_End, QString());
        Type(&box, "0");
        QCOMPARE(box.text(), QString("e0"));
    }

    void controlShortcutsAreDropped() {
        QClipboard* clip = QApplication::clipboard();
        clip->setText("77");
        // The clipboard is seeded with "77"; if it cannot be read back the test is skipped.
        if (clip->text() != "77") QSKIP("this platform has no clipboard");
        TVeskHexEdit box;
        box.setMaxLength(2);
        // Paste.
        Key(&box, Qt::Key_V, Control('V'), Qt::ControlModifier);
        // Ctrl+V, Ctrl+Z, Ctrl+C and Ctrl+X all do nothing: no paste, no undo of "3", and the
        // clipboard keeps "77".
        QCOMPARE(box.text(), QString());
        // Undo.
        Type(&box, "3");
        Key(&box, Qt::Key_Z, Control('Z'), Qt::ControlModifier);
        QCOMPARE(box.text(), QString("3"));
        // Copy and cut.
        box.selectAll();
        Key(&box, Qt::Key_C, Control('C'), Qt::ControlModifier);
        QCOMPARE(clip->text(), QString("77"));
        Key(&box, Qt::Key_X, Control('X'), Qt::ControlModifier);
        QCOMPARE(box.text(), QString("3"));
        QCOMPARE(clip->text(), QString("77"));
        // The edit box itself still pastes (its context menu does this).
        box.clear();
        // paste() called directly still inserts, so only the keyboard shortcuts are dropped.
        box.paste();
        QCOMPARE(box.text(), QString("77"));
    }

    void typingAfterAClickOrFocusReplacesTheValue() {
        QWidget window;
        auto* other = new QLineEdit(&window);
        auto* box = new TVeskHexEdit(&window);
        box->setMaxLength(2);
        box->setText("4C");
        box->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A click into the full box that has the focus already: the caret lands after the digits, and
        // the value is chosen.
        box->setFocus();
        QTest::qWait(20);
        Key(box, Qt::Key_End, QString());
        QVERIFY(!box->hasSelectedText());
        // The click lands 4 pixels inside the right edge, after the digits.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 4, box->height() / 2));
        QCOMPARE(box->selectedText(), QString("4C"));
        Type(box, "1f");
        QCOMPARE(box->text(), QString("1f"));
        // Focus by Tab chooses it too; Ctrl+A chooses it again after moving the caret.
        other->setFocus();
        box->setFocus(Qt::TabFocusReason);
        // A Tab focus may select after the focus event returns, so the check polls.
        QTRY_COMPARE(box->selectedText(), QString("1f"));
        Key(box, Qt::Key_End, QString());
        QVERIFY(!box->hasSelectedText());
        Key(box, Qt::Key_A, Control('A'), Qt::ControlModifier);
        QCOMPARE(box->selectedText(), QString("1f"));
        Type(box, "0");
        QCOMPARE(box->text(), QString("0"));
    }

    void valueOfWhatTheBoxHolds_data() {
        QTest::addColumn<QString>("text");
        // -1 in the table stands for an unreadable value, compared with nullopt; setText bypasses
        // the key filter, so pasted characters can be tested.
        QTest::addColumn<int>("value");  // -1: cannot be read
        QTest::newRow("00") << "00" << 0;
        QTest::newRow("1f") << "1f" << 0x1F;
        QTest::newRow("1F") << "1F" << 0x1F;
        QTest::newRow("single digit") << "9" << 9;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("pasted letters") << "zz" << -1;
        QTest::newRow("pasted dollar") << "$1" << -1;
        QTest::newRow("pasted space") << " 1" << -1;
    }
    void valueOfWhatTheBoxHolds() {
        QFETCH(QString, text);
        QFETCH(int, value);
        TVeskHexEdit box;
        box.setText(text);
        QCOMPARE(box.Value(), value < 0 ? std::nullopt : std::optional<int>(value));
    }
};

QTEST_MAIN(TestVeskHexEdit)
#include "tst_vesk_hexedit.moc"
