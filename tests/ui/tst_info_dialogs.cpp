// Navigation, property, information and preferences windows, on a real main window.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "app/KeyReference.h"
#include "app/frm_EditorMain.h"
#include "dialogs/frm_Preferences.h"
#include "widgets/VeskHexEdit.h"
#include "dialogs/frm_EnemyProperties.h"
#include "dialogs/frm_GoToLevel.h"
#include "dialogs/frm_LevelMap.h"
#include "dialogs/frm_SpecialObjProperties.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_DebugROMViewer.h"
#include "dialogs/frm_FileProperties.h"
#include "ui/ui_support.h"

namespace {

// TOpenEditor is built from the level list before the prompt member exists, and Open runs in the
// body only after prompt is built. Tests can therefore read e.prompt.texts for anything the editor
// asked while it lived.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    explicit Editor(const std::vector<TLevelSpec>& levels = StandardLevels()) : TOpenEditor(levels) { Open(nullptr, false); }
};

// Set QB_SCREENSHOTS to a folder to keep a picture of each window.
void Keep(QWidget& w, const char* name) {
    // qgetenv gives an empty array when the variable is unset, so in a plain run the window is
    // neither shown nor grabbed and the test sees it exactly as constructed.
    const QByteArray dir = qgetenv("QB_SCREENSHOTS");
    if (dir.isEmpty()) return;
    w.show();
    // Processing events after show lets the window lay itself out and paint before grab takes the
    // picture; the file is the folder, a slash, the given name and ".png".
    QApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Overrides the three pickers so they return whatever the test put in colour and file, and no real
// chooser opens. Until a test sets them, colour is empty and file is an empty string.
class TAnsweringPreferences : public TfrmPreferences {
public:
    using TfrmPreferences::TfrmPreferences;
    std::optional<QColor> colour;
    QString file;

protected:
    std::optional<QColor> PickColour(const QColor&) override { return colour; }
    QString PickOpenFile(const QString&, const QString&, const QString&) override { return file; }
    QString PickSaveFile(const QString&, const QString&, const QString&) override { return file; }
};

}  // namespace

class TestInfoDialogs : public QObject {
    Q_OBJECT
private slots:
    void levelMapSizeAndRoomUnderThePointer() {
        TLevelSpec l;
        TStageSpec s;
        s.width = 4;
        s.height = 3;
        // Twelve rooms for a 4 by 3 stage, IDs 0x40 to 0x4B in row order, so a room's ID is 0x40
        // plus row times 4 plus column.
        for (int i = 0; i < 12; ++i) s.rooms.push_back(static_cast<uint8_t>(0x40 + i));
        l.stages = {s};
        Editor e({l});
        TfrmLevelMap map(e.doc().CurrentStage(), e.w.get());
        Keep(map, "level-map");
        // The widget is 128x96 while its image is 64x48, so each room takes 32 widget pixels; the
        // window's extra 19 pixels are below it for the status line.
        QCOMPARE(map.imgLevelMap->size(), QSize(128, 96));
        QCOMPARE(map.size(), QSize(128, 96 + 19));
        QCOMPARE(map.imgLevelMap->Image().size(), QSize(64, 48));
        QCOMPARE(map.StatusPanel->text(), QString("Room ID: None"));
        // x 100 and y 40 divide by 32 to column 3 and row 1, room 0x40 + 7, shown as 47; x 130 is
        // past the 128-pixel width, so no room.
        map.imgLevelMapMouseMove({Qt::NoButton, {}, {}, 100, 40});
        QCOMPARE(map.StatusPanel->text(), QString("Room ID: 47"));  // position 1 x 4 + 3
        map.imgLevelMapMouseMove({Qt::NoButton, {}, {}, 130, 40});
        QCOMPARE(map.StatusPanel->text(), QString("Room ID: None"));
    }

    void goToStageRowsAndOK() {
        Editor e;
        e.w->HandlePageKey(Qt::Key_PageUp, Qt::NoModifier);  // level 2, three stages
        // Stage index 1 is the second row, which is why the list opens on row 1.
        e.w->GoToStage(1);
        TfrmGoToLevel go(e.rom(), e.place(), e.w.get());
        Keep(go, "go-to-stage");
        QCOMPARE(go.windowTitle(), QString("Go To Stage...."));
        QStringList rows;
        for (int i = 0; i < go.lstLevels->count(); ++i) rows << go.lstLevels->item(i)->text();
        QCOMPARE(rows, QStringList({"2-1", "2-2", "2-3"}));
        QCOMPARE(go.lstLevels->currentRow(), 1);
        go.cmdOKClick();
        QCOMPARE(go.ChosenStage, 1);
        // Screen 1 first, so the next two calls can show that re-entering the current stage keeps
        // it while moving to another stage resets it to 0.
        e.w->scrLevel->setValue(1);
        e.w->GoToStage(go.ChosenStage);  // the current stage: nothing changes, not even the screen
        QCOMPARE(e.doc().Screen(), 1);
        e.w->GoToStage(2);
        QCOMPARE(e.doc().StageIndex(), 2);
        QCOMPARE(e.doc().Screen(), 0);
        QCOMPARE(e.w->StatusPanels[1]->text(), QString("Level: 2-3 Screen: 00 Screen ID: 01"));
    }

    void enemyFlagsShowAndAreWritten() {
        Editor e;
        TEnemy& enemy = e.doc().CurrentStage().Enemies->Items(0);
        // 0xA3 is 1010 0011: the low three bits give slot 3, and bits 7 down to 3 give the five
        // boxes true, false, true, false, false, box i reading bit 7 minus i as the expected
        // values bear out.
        enemy.Flags = 0xA3;
        TfrmEnemyProperties dialog(e.rom(), e.place(), 0, 0, e.w.get());
        Keep(dialog, "enemy-properties");
        QCOMPARE(dialog.cbEnemyList->count(), 6);
        QCOMPARE(dialog.cbEnemyList->currentIndex(), 3);
        const bool expected[5] = {true, false, true, false, false};
        for (int i = 0; i < 5; ++i) QCOMPARE(dialog.chkUnknownBit[i]->isChecked(), expected[i]);
        // Slot k of page q is type q*8+k in the fixture: the default view lists page $10.
        QCOMPARE(dialog.cbEnemyList->itemText(2), QString::fromStdString(e.rom().EnemyNames[0x10 * 8 + 2]));
        // Slot 5 with bit 7 cleared and bit 3 set gives 0x20 | 0x08 | 5, that is 0x2D, while bit 5
        // carries over from 0xA3.
        dialog.cbEnemyList->setCurrentIndex(5);
        dialog.chkUnknownBit[0]->setChecked(false);
        dialog.chkUnknownBit[4]->setChecked(true);
        dialog.cmdOKClick();
        // The dialog hands the flags over; the enemy is the caller's to change.
        QCOMPARE(int(dialog.ChosenFlags()), 0x20 | 0x08 | 5);
        QCOMPARE(int(enemy.Flags), 0xA3);

        // The Sprite Change 2 view lists the enemies of the stage's second sprite change page.
        TfrmEnemyProperties second(e.rom(), e.place(), 0, 2, e.w.get());
        QCOMPARE(second.cbEnemyList->itemText(0), QString::fromStdString(e.rom().EnemyNames[0x12 * 8]));
        // Slots 6 and 7 select no row, and OK keeps them.
        enemy.Flags = 0x07;
        TfrmEnemyProperties high(e.rom(), e.place(), 0, 0, e.w.get());
        // Flags 0x07 put slot 7 in the low bits, beyond the six rows, so nothing is selected and
        // ChosenFlags still returns 7.
        QCOMPARE(high.cbEnemyList->currentIndex(), -1);
        QCOMPARE(int(high.ChosenFlags()), 7);

        // Long names show whole, in the box and in its list.
        e.rom().EnemyNames[0x10 * 8 + 1] = "$81 - A Foot Soldier With A Rather Long Name Indeed";
        TfrmEnemyProperties wide(e.rom(), e.place(), 0, 0, e.w.get());
        const int needed = wide.cbEnemyList->fontMetrics().horizontalAdvance(QString::fromStdString(e.rom().EnemyNames[0x10 * 8 + 1]));
        // Three checks: the closed box, its drop-down list and the box's right edge inside the
        // dialog, so a long name is neither cut nor pushed out of the window.
        QVERIFY(wide.cbEnemyList->width() > needed);
        QVERIFY(wide.cbEnemyList->view()->minimumWidth() > needed);
        QVERIFY(wide.cbEnemyList->geometry().right() < wide.width());
    }

    void specialObjectFieldsAreEdited() {
        Editor e;
        TSpecObj& obj = e.doc().CurrentStage().SpecObjs->Items(1);  // screen 1, kind 7, extra 5 6 7 8
        TfrmSpecialObjProperties dialog(e.rom(), e.place(), 1, e.w.get());
        Keep(dialog, "special-object-properties");
        // From the fixture object noted above: the screen box shows 01, the kind box sits on index
        // 7, and the fourth hex field shows the fourth extra byte, 08.
        QCOMPARE(dialog.ComboBox1->currentText(), QString("01"));
        QCOMPARE(dialog.ComboBox2->currentIndex(), 7);
        QCOMPARE(dialog.VeskHexEdit[3]->text(), QString("08"));
        // An empty hex field makes OK show the named error through the prompter and leave the
        // dialog unaccepted; the same dialog is then corrected and accepted.
        dialog.VeskHexEdit[2]->setText("");
        dialog.cmdOKClick();
        QCOMPARE(e.prompt.texts.last(), QString("Unknown 3 must be a hexadecimal value."));
        QVERIFY(dialog.result() != QDialog::Accepted);
        dialog.VeskHexEdit[2]->setText("fe");
        dialog.ComboBox1->setCurrentText("04");
        dialog.ComboBox2->setCurrentIndex(9);
        dialog.cmdOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const TSpecObj chosen = dialog.Chosen();
        QCOMPARE(int(chosen.Extra[2]), 0xFE);
        QCOMPARE(int(chosen.Extra[3]), 8);
        QCOMPARE(int(chosen.Screen), 4);
        QCOMPARE(int(chosen.Kind), 9);
        QCOMPARE(int(obj.Extra[2]), 7);  // the caller writes it
        // Every label keeps a gap before its box.
        for (int i = 0; i < 4; ++i) {
            const auto* label = dialog.findChild<QLabel*>(QString("lblUnknown%1").arg(i + 1));
            // The label's right edge plus 4 must still be left of its field, so at least a
            // five-pixel gap.
            QVERIFY(label->geometry().right() + 4 < dialog.VeskHexEdit[i]->x());
        }
    }

    // The property windows as the user opens them, Shift+right on an object in object editing mode: OK
    // writes what they chose in one undo step, Cancel writes nothing.
    void propertyEditsAreOneUndoStep() {
        Editor e;
        e.w->SetObjectEditingMode();
        e.w->Actions().mnuEnemies->setChecked(true);
        e.w->Actions().mnuSpecialObjects->setChecked(true);
        TEnemy& enemy = e.doc().CurrentStage().Enemies->Items(0);  // screen 0 at ($20, $40), flags $01
        TSpecObj& obj = e.doc().CurrentStage().SpecObjs->Items(0);   // screen 0 at ($40, $50), extra 1 2 3 4
        const TObjectState before = e.rom().CaptureObjects();
        // The press lands at twice the object coordinates, four pixels inside each object's
        // position, with Shift held on the right button.
        auto shiftRight = [&](int x, int y) { Press(e.w->imgScreen, Qt::RightButton, 2 * x, 2 * y, Qt::ShiftModifier); };
        QString opened;
        // Cancel.
        WhenShown<QDialog>([&](QDialog& d) { opened = d.objectName(); });
        shiftRight(0x24, 0x44);
        QCOMPARE(opened, QString("frmEnemyProperties"));
        QCOMPARE(e.rom().CaptureObjects(), before);
        QCOMPARE(e.w->UndoStack().count(), 0);
        // OK: type slot 5 and the fifth flag bit instead of the first.
        WhenShown<QDialog>([&](QDialog& d) {
            auto& p = static_cast<TfrmEnemyProperties&>(d);
            p.cbEnemyList->setCurrentIndex(5);
            p.chkUnknownBit[4]->setChecked(true);
            p.cmdOKClick();
        });
        shiftRight(0x24, 0x44);
        // Flags were 0x01: slot 5 replaces the low bits and the fifth box adds 0x08, giving 0x0D.
        QCOMPARE(int(enemy.Flags), 0x08 | 5);
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->Actions().actUndo->text(), QString("Undo Edit Enemy"));
        QVERIFY(e.rom().Modified());
        // The special object's window: the third extra byte.
        WhenShown<QDialog>([&](QDialog& d) {
            QCOMPARE(d.objectName(), QString("frmSpecialObjProperties"));
            auto& p = static_cast<TfrmSpecialObjProperties&>(d);
            p.VeskHexEdit[2]->setText("FE");
            p.cmdOKClick();
        });
        shiftRight(0x44, 0x54);
        QCOMPARE(std::vector<int>(obj.Extra.begin(), obj.Extra.end()), (std::vector<int>{1, 2, 0xFE, 4}));
        QCOMPARE(e.w->UndoStack().count(), 2);
        QCOMPARE(e.w->Actions().actUndo->text(), QString("Undo Edit Special Object"));
        // Both undone, one step each (undo puts back copies of the lists: the objects are looked up again).
        e.w->UndoStack().undo();
        const TSpecObj& undone = e.doc().CurrentStage().SpecObjs->Items(0);
        QCOMPARE(std::vector<int>(undone.Extra.begin(), undone.Extra.end()), (std::vector<int>{1, 2, 3, 4}));
        QCOMPARE(int(e.doc().CurrentStage().Enemies->Items(0).Flags), 0x08 | 5);
        e.w->UndoStack().undo();
        QCOMPARE(e.rom().CaptureObjects(), before);
        // After both undos the objects match the capture taken before any edit, and the ROM reads
        // as unmodified again.
        QVERIFY(!e.rom().Modified());
    }

    void filePropertiesAndHeaderRestore() {
        Editor e;
        TfrmFileProperties props(*e.w->Document(), e.w.get());
        Keep(props, "file-properties");
        QCOMPARE(props.lblMemoryMapper->text(), QString("Memory Mapper: 1 (Nintendo MMC1)"));
        QCOMPARE(props.lblPRGCount->text(), QString("PRG Count: 8"));
        QCOMPARE(props.lblCHRCount->text(), QString("CHR Count: 16"));
        // 262160 is a 16-byte header plus 8 PRG banks of 16384 and 16 CHR banks of 8192 bytes.
        QCOMPARE(props.lblFileSize->text(), QString("File Size: 262160 bytes"));
        QCOMPARE(props.txtFilename->text(), e.folder.Rom());

        // The fixture's data file asks for vertical mirroring (Vertical missing: 1): byte 6 changes.
        props.cmdRestoreHeaderToDefaultClick();
        QCOMPARE(e.prompt.texts.last(), QString("Header restored."));
        QVERIFY(e.rom().Modified());
        // Saving clears the modified flag, so the second restore leaving it clear shows that no
        // byte was written.
        e.w->SaveROMCommand();
        props.cmdRestoreHeaderToDefaultClick();  // already the default: no byte changes
        QVERIFY(!e.rom().Modified());

        // A DiskDude tag shows until the header is restored.
        e.rom().Image().BeginRecording();
        // The nine characters of "DiskDude!" go into header offsets 7 to 15, inside one recording;
        // FormShow then re-reads the header into the labels.
        for (int i = 0; i < 9; ++i) e.rom().Image().WriteByte(7 + i, static_cast<uint8_t>("DiskDude!"[i]));
        e.rom().Image().EndRecording();
        props.FormShow();
        QVERIFY(props.lblMemoryMapper->text().endsWith(" (Diskdude Tag Present)"));
        props.cmdRestoreHeaderToDefaultClick();
        QVERIFY(!props.lblMemoryMapper->text().contains("Diskdude"));
    }

    void debugViewerRowsAndCaption() {
        Editor e;
        TfrmDebugROMViewer viewer(e.rom(), e.w.get());
        Keep(viewer, "debug-rom-viewer");
        // Rows of 32 bytes: 262160 / 32 is 8192.5, rounded up to 8193, so row 8192 holds only
        // bytes 262144 to 262159.
        QCOMPARE(viewer.DrawGrid->model()->rowCount(), 8193);
        QCOMPARE(TfrmDebugROMViewer::RowCount(262160), 8193);
        QAbstractItemModel* m = viewer.DrawGrid->model();
        // Byte columns start at 2, so column 17 is the 16th byte of the last row, offset 262159;
        // column 18 would be offset 262160, past the end, and is empty.
        QCOMPARE(m->data(m->index(8192, 17)).toString(), QString::fromStdString(HexByte(e.rom().Image().ReadByte(262159))));
        QVERIFY(m->data(m->index(8192, 18)).toString().isEmpty());
        QCOMPARE(m->data(m->index(1, 0)).toString(), QString("00000020"));
        // Row 1, column 2 is the first byte of the second row, offset 0x20, which the title shows.
        viewer.DrawGrid->setCurrentIndex(m->index(1, 2));
        QCOMPARE(viewer.windowTitle(), QString("Debug ROM Viewer O:00000020"));
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsSelectable));
        QVERIFY(!(m->flags(m->index(0, 34)) & Qt::ItemIsSelectable));
        // Hidden from the menu in this build, so the viewer has no way in.
        QVERIFY(!e.w->Actions().actDebugROMViewer->isVisible());
    }

    void aboutBox() {
        TScriptedPrompter prompt;
        TfrmAbout about(nullptr);
        Keep(about, "about");
        // QUILLBORN_VERSION is pasted in as a string literal, so the expected title follows the
        // build's version.
        QCOMPARE(about.windowTitle(), QString("About Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor"));
        // The link does nothing until the window says where it leads.
        QVERIFY(about.lblHomepage->toolTip().isEmpty());
    }

    void iconTransparencyStoresWhatItShows() {
        Editor e;
        TEditorConfig& s = e.w->Settings();
        struct Case {
            QString typed, shown;
            uint8_t stored;
        };
        // Each case uses a fresh dialog and selects all first, so the typed text replaces the old
        // value. Anything over 255 shows as 255, and what is stored is what is shown.
        for (const Case& c : {Case{"300", "255", 255}, Case{"999", "255", 255}, Case{"256", "255", 255}, Case{"25", "25", 25},
                              Case{"255", "255", 255}, Case{"7", "7", 7}}) {
            TAnsweringPreferences p(s, e.folder.Folder(), true, e.w.get());
            p.show();
            p.txtIconTransparency->setFocus();
            p.txtIconTransparency->selectAll();
            QTest::keyClicks(p.txtIconTransparency, c.typed);
            QCOMPARE(p.txtIconTransparency->text(), c.shown);
            p.cmdOKClick();
            QCOMPARE(s.IconOpaque(), c.stored);
        }
    }

    void preferencesWriteEverySettingBackOnOK() {
        Editor e;
        TEditorConfig& s = e.w->Settings();
        std::filesystem::create_directories(e.folder.dir.File("Data/Palettes"));
        // Two 192-byte palette files, each filled with one byte value, so any colour read from
        // b.pal comes out as 0x202020.
        e.folder.dir.Write("Data/Palettes/a.pal", std::string(192, '\x10'));
        e.folder.dir.Write("Data/Palettes/b.pal", std::string(192, '\x20'));
        s.SetLeftTextColour(0x80123456);  // alpha below 255 comes back as 255
        TAnsweringPreferences p(s, e.folder.Folder(), true, e.w.get());
        Keep(p, "preferences");
        QVERIFY(!p.cbDataFile->isEnabled());  // a ROM is open
        QCOMPARE(p.cbDataFile->currentText(), QString("game.ini"));
        QCOMPARE(p.cbPaletteFile->currentText(), QString("a.pal"));  // the setting's file is missing: the first
        p.colour = QColor(1, 2, 3);
        // The picker override returns (1, 2, 3); the expected GridlineColour below shows index 2
        // is the gridline colour, stored with alpha 0xFF.
        p.BrowseColour(2);
        p.chkBackupFiles->setChecked(true);
        p.chkAutoCheck->setChecked(false);
        p.chkDisableDeleteEnemyPrompt->setChecked(true);
        p.chkAutoGotoObjEditing->setChecked(false);
        p.rdgWhenIncorrectMapper->button(2)->setChecked(true);
        p.chkShowLeftMidText->setChecked(false);
        p.chkShowGridlinesByDefault->setChecked(false);
        p.chkIconTransparency->setChecked(true);
        p.txtIconTransparency->setValue(77);
        p.txtEmulatorPath->setText("/opt/emu/run");
        p.rdgEmuFileSettings->button(2)->setChecked(true);
        p.chkDisplayEmulatorSaveWarning->setChecked(false);
        p.txtOriginalROMFilename->setText("/roms/clean.nes");
        // Browsing for the IPS output returns "/patches/out", and the stored path gains ".ips".
        p.file = "/patches/out";
        p.cmdBrowseIPSSaveAsClick();
        p.cbPaletteFile->setCurrentText("b.pal");
        p.cmdOKClick();
        QCOMPARE(s.LeftTextColour(), 0xFF123456u);
        QCOMPARE(s.GridlineColour(), 0xFF010203u);
        QCOMPARE(s.DataFile(), std::string("game.ini"));  // greyed out, still written back
        QCOMPARE(s.Palette(), std::string("b.pal"));
        QVERIFY(s.Backup());
        QVERIFY(!s.AutoCheck());
        QVERIFY(s.DisableEnemyDeletePrompt());
        QVERIFY(!s.AutoObjMode());
        QCOMPARE(int(s.MapperWarnings()), 2);
        QVERIFY(!s.DispMidLeftText());
        QVERIFY(!s.Gridlines());
        QVERIFY(s.IconTrans());
        QCOMPARE(int(s.IconOpaque()), 77);
        QCOMPARE(s.EmulatorPath(), std::string("/opt/emu/run"));
        QCOMPARE(int(s.EmuFileSettings()), 2);
        QVERIFY(!s.EmuDisplaySaveWarning());
        QCOMPARE(s.IPSOriginal(), std::string("/roms/clean.nes"));
        QCOMPARE(s.IPSOutput(), std::string("/patches/out.ips"));
        QVERIFY(s.Modified());

        // The window saves and applies: the new palette file colours the stage.
        e.w->AfterPreferences();
        QVERIFY(!s.Modified());
        QCOMPARE(e.rom().GetColor(5), 0x202020u);
    }

    void restoreDefaultsThenCancelKeepsTheDefaults() {
        Editor e;
        TEditorConfig& s = e.w->Settings();
        s.SetMapperWarnings(0);
        s.SetGridlineColour(0xFF000001);
        s.SaveSettings();
        // False here leaves the data file box enabled, unlike the tests above that pass true.
        TAnsweringPreferences p(s, e.folder.Folder(), false, e.w.get());
        QVERIFY(p.cbDataFile->isEnabled());
        // Restore Defaults puts the mapper choice back to 1 and the gridline to white. Cancelling
        // does not undo that: a fresh config read from the settings file still has the defaults.
        p.cmdRestoreDefaultsClick();
        QCOMPARE(p.rdgWhenIncorrectMapper->checkedId(), 1);
        p.reject();
        TEditorConfig reread(s.SettingsFileName(), e.folder.Folder().toStdString());
        QCOMPARE(int(reread.MapperWarnings()), 1);
        QCOMPARE(reread.GridlineColour(), 0xFFFFFFFFu);
        QCOMPARE(reread.DataFile(), std::string("game.ini"));  // not a default the button resets
    }

    void aDataFileThatIsNotThereGivesWayToTheFirstListed() {
        Editor e;
        TEditorConfig& s = e.w->Settings();
        // The named file does not exist in the folder, so EffectiveDataFile falls back to
        // game.ini; the dialog shows that fallback and OK writes it back as the setting.
        s.SetDataFile("Elsewhere.ini");
        QCOMPARE(s.EffectiveDataFile(), std::string("game.ini"));
        TAnsweringPreferences p(s, e.folder.Folder(), false, e.w.get());
        QCOMPARE(p.cbDataFile->currentText(), QString("game.ini"));
        p.cmdOKClick();
        QCOMPARE(s.DataFile(), std::string("game.ini"));
    }

    // Each command opens its own window, showing the open ROM where it has one to show.
    void everyCommandHasItsWindow() {
        Editor e;
        const TActions& a = e.w->Actions();
        struct Case {
            QAction* command;
            QString window, title;
            std::function<void(QDialog&)> check;
        };
        // Reads the text property of the child with that object name, so labels and line edits are
        // checked alike.
        auto text = [](QDialog& d, const char* name) { return d.findChild<QWidget*>(name)->property("text").toString(); };
        const Case cases[] = {
            {a.actPreferences, "frmPreferences", "Preferences", [](QDialog& d) { QVERIFY(!d.findChild<QComboBox*>("cbDataFile")->isEnabled()); }},
            {a.actGoToLevel, "frmGoToLevel", "Go To Stage....", [](QDialog& d) { QCOMPARE(d.findChild<QListWidget*>("lstLevels")->count(), 2); }},
            // A pixel a room: the current stage's screens, 16x16 each.
            {a.actLevelMap, "frmLevelMap", "Level Map",
             [&](QDialog& d) {
                 const TSideScrLevel& st = e.doc().CurrentStage();
                 QCOMPARE(static_cast<TfrmLevelMap&>(d).imgLevelMap->Image().size(), QSize(16 * st.Width(), 16 * st.Height()));
             }},
            {a.actProperties, "frmFileProperties", "Properties", [&](QDialog& d) { QCOMPARE(text(d, "lblFileSize"), QString("File Size: 262160 bytes")); }},
            {a.actKeyboardLayout, "frmKeyboardLayout", "Keyboard Layout",
             [&](QDialog& d) {
                 const QString shown = d.findChild<QPlainTextEdit*>("mmoKeyboardLayout")->toPlainText();
                 QCOMPARE(shown, KeyReferenceText(KeyRows(*e.w), MouseRows()));
                 QVERIFY(shown.contains("Ctrl+Z"));
             }},
            {a.actAbout, "frmAbout", "About Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor", [](QDialog&) {}},
        };
        for (const Case& c : cases) {
            QVERIFY2(c.command->isEnabled(), qPrintable(c.command->objectName()));
            QString window, title;
            // Each check runs inside the handler while the window is open. If no dialog appears,
            // window and title stay empty and the compares below name the missing window.
            WhenShown<QDialog>([&](QDialog& d) {
                window = d.objectName();
                title = d.windowTitle();
                c.check(d);
            });
            c.command->trigger();
            QCOMPARE(window, c.window);
            QCOMPARE(title, c.title);
        }
    }
};

// QTEST_MAIN supplies main, creates the QApplication the widgets need and runs each private slot
// as one test.
QTEST_MAIN(TestInfoDialogs)
#include "tst_info_dialogs.moc"
