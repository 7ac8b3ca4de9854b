#pragma once
// Mouse gestures over the document: a tool takes press, move and release in picture pixels (the
// view's position divided by its scale) and edits through the document's transactions. The picture is
// one screen of the stage, or the whole stage with its screens in their grid places.

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

#include "document/Document.h"
#include "model/block_area.h"

struct TPointer {
    Qt::MouseButton Button = Qt::NoButton;  // the button that changed (press, release)
    Qt::MouseButtons Buttons;               // the buttons held
    Qt::KeyboardModifiers Modifiers;
    int X = 0;  // picture pixels; left of or above the picture is negative
    int Y = 0;
};

enum class TEditMode { Map = 0, Object = 1, Select = 2, Fill = 3 };
enum class TDragKind { None = -1, Enemy = 1, SpecObj = 2 };

// What the window's gestures share: the blocks the buttons paint, the selection and what the view shows.
struct TEditorState {
    TEditMode EditMode = TEditMode::Map;
    uint8_t LeftBlock = 0;
    uint8_t MiddleBlock = 0;
    uint8_t WorldLeftBlock = 0;
    uint8_t WorldMiddleBlock = 0;
    int TSATile = -1;  // the tile the picker puts into blocks while the TSA editor is open
    int DragIndex = -1;
    TDragKind DragKind = TDragKind::None;
    // The view shows every screen of the stage; otherwise the document's screen alone.
    bool WholeStage = false;
    // Cells of the stage's grid the area commands work on; nullopt: none chosen.
    std::optional<TCellRect> Selection;
    bool ObjectsInSelection = false;
    // A multi-block brush painted like a block, top-left cell on the pointer's cell.
    std::optional<TBlockArea> Stamp;
    // A paste that follows the pointer until a click places it, and the cell its corner is on.
    std::optional<TBlockArea> Floating;
    int FloatX = 0, FloatY = 0;
};

// What a tool asks of the window it works in, as callbacks the window fills in.
struct TToolHost {
    // Ctrl+right on an enemy: true when it may go.
    std::function<bool()> MayDeleteEnemy;
    std::function<void()> ViewChanged;
    std::function<void()> PickerChanged;
    std::function<void()> StatusChanged;
    // A block was picked from the map into the Left or Middle slot: the picker shows it.
    std::function<void(uint8_t block)> ShowInPicker;
    std::function<void(int index)> OpenEnemyProperties;
    std::function<void(int index)> OpenSpecObjProperties;
    // What the View menu shows: bit 0 enemies, bit 1 special objects.
    std::function<uint8_t()> Shown;
    // An edit that was refused, and why.
    std::function<void(const QString& why)> Refused;
    // Cells of the stage's grid whose blocks changed (the view draws them, and every screen that shows
    // one of their rooms, again).
    std::function<void(const TCellRect& cells)> CellsChanged;
    // The selection or the floating paste moved: outlines and the status bar follow.
    std::function<void()> SelectionChanged;
    // A sentence for the status bar (what else an edit changed).
    std::function<void(const QString& text)> Say;
};

class TTool {
public:
    TTool(TDocument& document, TEditorState& state, const TToolHost& host) : document_(document), state_(state), host_(host) {}
    virtual ~TTool() = default;
    virtual void Press(const TPointer& p) = 0;
    virtual void Move(const TPointer&) {}
    // Ends the gesture: what it changed becomes one undo step.
    virtual void Release(const TPointer&) { EndGesture(); }
    void EndGesture() { gesture_.reset(); }

    // The cell of the stage's grid under a point of the picture, or nullopt beyond the stage's cells.
    std::optional<std::pair<int, int>> GridCellAt(int x, int y) const;
    // The screen a point of the picture falls on, and the point within that screen.
    struct TScreenPoint {
        TScreenRef At;
        int X = 0, Y = 0;
    };
    std::optional<TScreenPoint> ScreenPointAt(int x, int y) const;

protected:
    TROMData& Model() { return document_.Model(); }
    // Opens the gesture's undo step unless one is open already.
    void BeginGesture(const QString& name) {
        if (!gesture_ || !gesture_->Open()) gesture_ = document_.Edit(name);
    }

    TDocument& document_;
    TEditorState& state_;
    const TToolHost& host_;
    std::optional<TEditTransaction> gesture_;
};
