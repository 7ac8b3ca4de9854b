#include "widgets/VeskHexEdit.h"

#include <QKeyEvent>
#include <QTimer>

#include "model/IniFile.h"

bool TVeskHexEdit::Accepts(QChar c) {
    const ushort u = c.unicode();
    return u == 8 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

std::optional<int> TVeskHexEdit::Value() const { return ParseHex(text().toStdString()); }

void TVeskHexEdit::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape belong to the dialog: its default button, its Cancel. The line edit passes them on.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Selecting everything changes no text, and typing then replaces the value.
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Keys that are not characters (Delete, arrows, Home, ...) keep working; every character that is
    // not a hexadecimal digit or backspace is dropped, control characters such as Ctrl+V included.
    const QString text = e->text();
    if (!text.isEmpty() && e->key() != Qt::Key_Delete) {
        for (QChar c : text)
            if (!Accepts(c)) return;
    }
    QLineEdit::keyPressEvent(e);
}

void TVeskHexEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // After the click that gave the focus has placed the caret: the whole value, ready to be typed over.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

void TVeskHexEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    // A click (not a drag that chose some digits) takes the whole value, so typing replaces it.
    if (!hasSelectedText()) selectAll();
}
