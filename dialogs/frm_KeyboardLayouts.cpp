/*
 * Shows a given text read-only in a fixed-width, unwrapped box above an OK button. The box is
 * sized from the text's own lines, and the dialog takes its size from that box.
 */
#include "dialogs/frm_KeyboardLayouts.h"

#include <QFontDatabase>
#include <algorithm>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmKeyboardLayout::TfrmKeyboardLayout(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("frmKeyboardLayout");
    setWindowTitle("Keyboard Layout");
    auto* layout = new QVBoxLayout(this);
    mmoKeyboardLayout = new QPlainTextEdit(this);
    mmoKeyboardLayout->setObjectName("mmoKeyboardLayout");
    mmoKeyboardLayout->setReadOnly(true);
    mmoKeyboardLayout->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mmoKeyboardLayout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoKeyboardLayout->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoKeyboardLayout->setPlainText(text);
    // As wide as the longest line, as tall as the screen comfortably allows; the rest scrolls.
    const QFontMetrics fm(mmoKeyboardLayout->font());
    int width = 0;
    for (const QString& line : text.split('\n')) width = std::max(width, fm.horizontalAdvance(line));
    // The count is newlines plus one, so a text that ends in a newline also counts an empty last
    // line.
    const int lines = int(text.count('\n')) + 1;
    // For example, a longest line of 400 px with an average character width of 8 gives a box 400 +
    // 16 + 40 = 456 px wide. A text of 50 lines is only min(50, 30) = 30 line spacings plus 16
    // tall, and the vertical bar scrolls the rest.
    mmoKeyboardLayout->setFixedSize(width + 2 * fm.averageCharWidth() + 40, std::min(lines, 30) * fm.lineSpacing() + 16);
    layout->addWidget(mmoKeyboardLayout);
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // With a fixed-size constraint, the dialog takes the layout's size hint and cannot be resized
    // by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
