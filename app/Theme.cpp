/*
 * Switches the application between the style and palette it started with and Qt's Fusion style in
 * light or dark colours. SystemLook records the starting style name and palette the first time it
 * is called, which is from ApplyTheme before that changes anything. Choosing System later restores
 * exactly that recorded look.
 */
#include "app/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Dark grey windows, darker fields and light text. The bevel roles are made lighter or darker from
// the window colour, and disabled text in all three text roles is dimmed to mid grey.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x38), base(0x24, 0x24, 0x27), text(0xE6, 0xE6, 0xE6), dim(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x50, 0x50));
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(0x6A, 0xB0, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xB0, 0x90, 0xFF));
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x7A, 0xD6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    return p;
}

struct TSystemLook {
    QString Style;
    QPalette Palette;
};

// The look the program started with, kept before the first change.
const TSystemLook& SystemLook() {
    // A function-local static, so it is initialised on the first call only and keeps that look for
    // the rest of the run.
    static const TSystemLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

}  // namespace

void ApplyTheme(const QString& name) {
    const TSystemLook& system = SystemLook();
    if (name == "Light" || name == "Dark") {
        // The style is replaced only when it is not Fusion already, whatever the case of its name.
        if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0) QApplication::setStyle(QStyleFactory::create("Fusion"));
        // Light is Fusion's own standard palette, taken after the style is set.
        QApplication::setPalette(name == "Dark" ? DarkPalette() : QApplication::style()->standardPalette());
    } else {
        // The starting style is recreated by its recorded name; any name other than Light or Dark
        // comes here.
        if (QApplication::style()->name().compare(system.Style, Qt::CaseInsensitive) != 0) QApplication::setStyle(QStyleFactory::create(system.Style));
        QApplication::setPalette(system.Palette);
    }
}
