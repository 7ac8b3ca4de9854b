#pragma once
// The main window's edit commands: the tools the stage view's gestures go to (map, objects, select,
// fill, paste), the editing modes, Add New Enemy and the objects' properties, and the area commands of
// the Edit menu (cut, copy, paste, delete, select all, replace, stamps, where used). Undo and redo are the
// document's; this part shows their edit and redraws.

#include <QObject>
#include <memory>

#include "app/EditorContext.h"
#include "app/ViewPart.h"
#include "tools/AreaEdits.h"
#include "tools/AreaTools.h"
#include "tools/MapTool.h"
#include "tools/ObjectTool.h"
#include "tools/PickerTool.h"

class QMimeData;

class TEditCommands : public QObject {
    Q_OBJECT
public:
    TEditCommands(TEditorContext& context, TViewPart& view);
    void ConnectCommands();

    // A document came or went: the tools follow it.
    void DocumentChanged();

    void SetMapEditingMode();
    void SetObjectEditingMode();
    void SetSelectMode();
    void SetFillMode();
    void AddNewEnemy();
    // Shift+right on an object in object editing mode.
    void EditEnemyProperties(int index);
    void EditSpecObjProperties(int index);

    // ---- Areas ----
    void Copy();
    void Cut();
    // The clipboard's area floats under the pointer until a click places it.
    void Paste();
    // The selection filled with the Middle block (with its enemies, when objects go with it).
    void Delete();
    void SelectAll();
    // Escape: the floating paste, else the selection, goes.
    void CancelArea();
    void ReplaceBlock();
    // The selection (or the clipboard's area) becomes the brush; SaveStamp keeps it by name.
    void UseAsStamp();
    void SaveStamp();
    void UseSavedStamp(const QString& name);
    void WhereUsed();
    // The folder the stamps are kept in.
    QString StampFolder() const;

    // The clipboard's forms of an area, and the area a clipboard holds (own form, else text).
    static std::unique_ptr<QMimeData> ToMime(const TBlockArea& area, const QImage& picture);
    static std::optional<TBlockArea> FromMime(const QMimeData* mime);

private:
    void Pressed(const TPointer& p);
    void Moved(const TPointer& p);
    void Released(const TPointer& p);
    TTool& StageTool();
    void ShowEdit(TChanges what, const TEditPlace& where);
    void SetMode(TEditMode mode);
    void Report(const TAreaOutcome& outcome, const TAreaPlan& plan);
    QImage AreaPicture(const TBlockArea& area) const;
    void FillStampsMenu();
    bool ConfirmEnemyDelete();

    TEditorContext& c_;
    TViewPart& view_;
    TToolHost host_;
    std::unique_ptr<TMapTool> mapTool_;
    std::unique_ptr<TObjectTool> objectTool_;
    std::unique_ptr<TPickerTool> pickerTool_;
    std::unique_ptr<TSelectTool> selectTool_;
    std::unique_ptr<TFillTool> fillTool_;
    std::unique_ptr<TPasteTool> pasteTool_;
};
