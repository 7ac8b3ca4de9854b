/*
 * Builds (group, keys, command) rows by walking the window's menu bar recursively, then the
 * actions attached to the window itself, then a fixed list of navigation keys. MouseRows copies
 * the tools' mouse rules into the same row shape. A collector remembers every action it has
 * visited, so an action found both in a menu and on the window is listed once, under its menu. Two
 * renderers turn the rows into aligned plain text and a Markdown page. Both group rows in the
 * order each group first appears.
 */
#include "app/KeyReference.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <map>

#include "tools/MouseRules.h"

namespace {

// Keys the window takes before any control (Page Up and Page Down), which no action carries.
struct TNavigationKey {
    const char* Keys;
    const char* Command;
};
// These rows are appended after every action row, in this order, under a single group.
constexpr TNavigationKey NavigationKeys[] = {
    {"Page Up", "Next level"},
    {"Page Down", "Previous level"},
    {"Shift+Page Up", "Next stage (the level's world map after its last stage)"},
    {"Shift+Page Down", "Previous stage (the level's world map before its first stage)"},
};
const char* const NavigationGroup = "Moving around";

// The keyName property, when set, replaces the live text. Mnemonic ampersands and a trailing
// ellipsis are removed, so "&Open ROM..." becomes "Open ROM".
QString Caption(const QAction& a) {
    // Undo, Redo and the emulator item change their text with what they would do; the reference names the command.
    const QVariant fixed = a.property("keyName");
    QString text = fixed.isValid() ? fixed.toString() : a.text();
    text.remove('&');
    if (text.endsWith("...")) text.chop(3);
    return text.trimmed();
}

// Every shortcut of the action, in the platform's native spelling, joined as "Ctrl+Y or
// Ctrl+Shift+Z".
QString KeysOf(const QAction& a) {
    QStringList keys;
    for (const QKeySequence& k : a.shortcuts()) keys << k.toString(QKeySequence::NativeText);
    return keys.join(" or ");
}

// Rows sorts its groups alphabetically, so Order keeps them in first-seen order for output. Seen
// holds the actions already visited.
struct TCollector {
    std::vector<QString> Order;
    std::map<QString, std::vector<TKeyRow>> Rows;
    QSet<const QAction*> Seen;

    void Add(const QString& group, const QAction& a, const QString& prefix) {
        // An action is marked seen before the shortcut and visibility test, so a hidden or keyless
        // action is still never looked at again.
        if (Seen.contains(&a)) return;
        Seen.insert(&a);
        if (a.shortcuts().isEmpty() || !a.isVisible()) return;
        // A group enters Order only when its first row is added, so groups with no keyed commands
        // do not appear.
        if (!Rows.count(group)) Order.push_back(group);
        Rows[group].push_back({group, KeysOf(a), prefix.isEmpty() ? Caption(a) : prefix + " " + Caption(a)});
    }

    void AddMenu(const QString& group, const QMenu& menu, const QString& prefix) {
        for (const QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            // A submenu's items are prefixed with that submenu's title alone. A deeper submenu
            // replaces the prefix instead of chaining it.
            if (const QMenu* sub = a->menu()) {
                QString title = sub->title();
                title.remove('&');
                AddMenu(group, *sub, title);
            } else {
                Add(group, *a, prefix);
            }
        }
    }
};

}  // namespace

std::vector<TKeyRow> KeyRows(const QWidget& window) {
    TCollector c;
    if (const QMenuBar* bar = window.findChild<QMenuBar*>())
        for (const QAction* top : bar->actions())
            if (const QMenu* menu = top->menu()) {
                QString title = menu->title();
                title.remove('&');
                c.AddMenu(title, *menu, QString());
            }
    // Commands that only a key reaches, filed under the menu their property names.
    for (const QAction* a : window.actions()) {
        const QVariant group = a->property("keyGroup");
        c.Add(group.isValid() ? group.toString() : QString("Other keys"), *a, QString());
    }
    std::vector<TKeyRow> rows;
    for (const QString& group : c.Order)
        for (const TKeyRow& row : c.Rows[group]) rows.push_back(row);
    for (const TNavigationKey& key : NavigationKeys) rows.push_back({NavigationGroup, key.Keys, key.Command});
    return rows;
}

std::vector<TKeyRow> MouseRows() {
    std::vector<TKeyRow> rows;
    for (const TMouseRule& rule : MouseRules) rows.push_back({rule.Where, rule.Gesture, rule.Does});
    return rows;
}

namespace {

// The rows group by group, in the order the groups first appear.
template <class F>
void ForEachGroup(const std::vector<TKeyRow>& rows, F f) {
    // The first pass collects group names in first-appearance order. The second gathers each
    // group's rows, keeping their relative order.
    std::vector<QString> order;
    for (const TKeyRow& r : rows)
        if (std::find(order.begin(), order.end(), r.Group) == order.end()) order.push_back(r.Group);
    for (const QString& group : order) {
        std::vector<const TKeyRow*> in;
        for (const TKeyRow& r : rows)
            if (r.Group == group) in.push_back(&r);
        f(group, in);
    }
}

}  // namespace

QString KeyReferenceText(const std::vector<TKeyRow>& keys, const std::vector<TKeyRow>& mouse) {
    QString out;
    auto section = [&](const std::vector<TKeyRow>& rows) {
        // One column for the keys of every group, so the commands line up down the whole list.
        int width = 0;
        // Example: if the longest key text in the section is 10 characters, every key is padded to
        // 12 before its command.
        for (const TKeyRow& r : rows) width = std::max(width, int(r.Keys.size()));
        ForEachGroup(rows, [&](const QString& group, const std::vector<const TKeyRow*>& in) {
            // A blank line separates groups, but none comes before the very first.
            if (!out.isEmpty()) out += '\n';
            out += group + '\n';
            for (const TKeyRow* r : in) out += "  " + r->Keys.leftJustified(width + 2) + r->Command + '\n';
        });
    };
    section(keys);
    out += "\nMouse\n";
    section(mouse);
    // The last row's newline is dropped so the text ends without an empty line.
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

QString KeyReferenceMarkdown(const std::vector<TKeyRow>& keys, const std::vector<TKeyRow>& mouse) {
    // Pipes are escaped so a key or command containing one does not split a table cell.
    auto cell = [](QString s) { return s.replace('|', "\\|"); };
    QString out =
        "# Keys and mouse\n\n"
        "Every command that has a key, menu by menu, and what the mouse does in each tool. Help > Keyboard Layout\n"
        "(Ctrl+F1) shows the same list: both are read off the program's own commands.\n";
    auto section = [&](const std::vector<TKeyRow>& rows, const char* what, const char* heading) {
        ForEachGroup(rows, [&](const QString& group, const std::vector<const TKeyRow*>& in) {
            // Key groups become level-two headings. Mouse groups become level-three headings under
            // the "Mouse" heading.
            out += QString("\n%1 %2\n\n| %3 | What it does |\n| --- | --- |\n").arg(heading, group, what);
            for (const TKeyRow* r : in) out += "| " + cell(r->Keys) + " | " + cell(r->Command) + " |\n";
        });
    };
    section(keys, "Keys", "##");
    out += "\n## Mouse\n";
    section(mouse, "Mouse", "###");
    return out;
}
