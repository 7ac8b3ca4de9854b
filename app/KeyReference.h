#pragma once
// The key reference, read off the window's own commands: every action with a shortcut, under the menu
// that holds it, the keys the window handles itself, and the mouse rules of the tools. The Keyboard
// Layout window shows it and the guide's keys page is written from it, so neither falls behind.

#include <QString>
#include <vector>

class QWidget;

struct TKeyRow {
    QString Group;    // "File", "Edit", ..., "Moving around"
    QString Keys;     // "Ctrl+O", "Ctrl+Y or Ctrl+Shift+Z"
    QString Command;  // "Open ROM"
};

// The window's commands with shortcuts, menu by menu in menu order, then those only a key reaches,
// then the navigation keys.
std::vector<TKeyRow> KeyRows(const QWidget& window);
// The mouse rules, with the tool or view as the group.
std::vector<TKeyRow> MouseRows();

// The text of the Keyboard Layout window: groups with their keys in aligned columns.
QString KeyReferenceText(const std::vector<TKeyRow>& keys, const std::vector<TKeyRow>& mouse);
// The guide's page of keys and mouse gestures, in Markdown.
QString KeyReferenceMarkdown(const std::vector<TKeyRow>& keys, const std::vector<TKeyRow>& mouse);
