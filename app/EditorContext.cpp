/*
 * Free functions that keep the main window's title, Recent Files menu, emulator item and ROM-only
 * commands in step with the context's settings and open document. Each reads the settings and
 * document afresh when called, so they can be called again after any change to either. They use
 * the context's window, menus, settings and actions without checks, so those must all exist first.
 */
#include "app/EditorContext.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>

#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

void RefreshTitle(TEditorContext& c) {
    QString caption = ApplicationTitle;
    if (c.Doc) {
        caption += " - [" + QFileInfo(Q(c.Doc->Model().ROMFileName())).fileName() + "]";
        if (c.Doc->Model().Modified()) caption += " *";
    }
    c.Window->setWindowTitle(caption);
}

void RefreshRecentMenu(TEditorContext& c) {
    // The whole submenu is hidden while no recent file is kept; below, each empty slot's item is
    // also hidden on its own.
    c.Recent->menuAction()->setVisible(c.Settings->RecentFileCount() != 0);
    const QFontMetrics fm(c.Recent->font());
    // Five slots, one per entry of RecentItems; a slot with no file gives an empty path, and its
    // item is hidden.
    for (int i = 0; i < 5; ++i) {
        const QString path = Q(c.Settings->RecentFile(i));
        c.RecentItems[i]->setVisible(!path.isEmpty());
        // The shown text is cut in the middle to fit 500 pixels, while the item's data keeps the
        // full path for opening.
        c.RecentItems[i]->setText(fm.elidedText(path, Qt::ElideMiddle, 500));
        c.RecentItems[i]->setData(path);
    }
}

void UpdateEmulatorMenuItem(TEditorContext& c) {
    QAction* item = c.Act.mnuLaunchAssociatedEmulator;
    const QString path = Q(c.Settings->EmulatorPath());
    // Only a path naming an existing regular file counts; an empty path or a folder gives the "No
    // emulator associated" text.
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
    item->setText(exists ? "Launch " + QFileInfo(path).fileName() : QString("No emulator associated"));
    // The system's picture for the emulator's file where it has one, else the generic emulator picture.
    QIcon icon;
    if (exists) icon = QFileIconProvider().icon(QFileInfo(path));
    item->setIcon(!icon.isNull() ? icon : GlyphIcon("E", QColor(0x40, 0x70, 0x40)));
    // Launching needs both an emulator file and an open document.
    item->setEnabled(exists && c.Doc != nullptr);
}

void ReportSettingsNotSaved(TEditorContext& c) {
    TPrompter::Current().Error(c.Window, "The settings cannot be saved to \"" + Q(c.Settings->SettingsFileName()) +
                                             "\". Changes to them last until Quillborn closes.");
}

void EnableROMActions(TEditorContext& c, bool on) {
    for (QAction* a : c.RomActions) a->setEnabled(on);
    for (QAction* a : {c.Act.mnuEnemies, c.Act.mnuSpecialObjects}) a->setEnabled(on);
    for (QAction* a : c.Act.mnuSpriteViews) a->setEnabled(on);
    // The emulator item is not set from on; it is worked out again from the settings and whether a
    // document is open.
    UpdateEmulatorMenuItem(c);
}
