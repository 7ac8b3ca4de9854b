#pragma once
// What follows the graphics dialogs' OK or Cancel: the edit itself, inside one undo step. Functions of
// their own so that tests drive them without a modal loop.

class TfrmEditorMain;
class TfrmPaletteEditor;
class TfrmSolidityEditor;
class TfrmLevelSettings;

void PaletteEditorClosed(TfrmEditorMain& window, const TfrmPaletteEditor& dialog, bool ok);
void SolidityEditorClosed(TfrmEditorMain& window, const TfrmSolidityEditor& dialog, bool ok);
void LevelSettingsClosed(TfrmEditorMain& window, TfrmLevelSettings& dialog, bool ok);
