#pragma once
// Mouse gestures over the document: a tool takes press, move and release in picture pixels (the
// view's position divided by its scale) and edits through the document's transactions.

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

#include "document/Document.h"

struct TPointer {
    Qt::MouseButton Button = Qt::NoButton;  // the button that changed (press, release)
    Qt::MouseButtons Buttons;               // the buttons held
    Qt::KeyboardModifiers Modifiers;
    int X = 0;  // picture pixels; left of or above the picture is negative
    int Y = 0;
};

enum class TEditMode { Map = 0, Object = 1 };
enum class TDragKind { None = -1, Enemy = 1, SpecObj = 2 };

// What the window's gestures share: the blocks the buttons paint and what the view shows.
struct TEditorState {
    TEditMode EditMode = TEditMode::Map;
    uint8_t LeftBlock = 0;
    uint8_t MiddleBlock = 0;
    uint8_t WorldLeftBlock = 0;
    uint8_t WorldMiddleBlock = 0;
    int TSATile = -1;  // the tile the picker puts into blocks while the TSA editor is open
    int DragIndex = -1;
    TDragKind DragKind = TDragKind::None;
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
