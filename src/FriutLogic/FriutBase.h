// The animated fruit objects: one class per fruit kind, each wrapping the layout that animates
// that fruit. While a board piece's own sprite is hidden, an object plays a landing, soiling or
// cleaning sequence over the cell; its layout's end callback writes the piece's final code, count
// and visibility into the board and gives the node back to the pool through its owner.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ChessBoxAnimation.h"
#include "LayoutBinding.h"
#include "engine/LayoutRunner.h"
#include "engine/Node.h"

class FriutBase;

/// The owner of a playing fruit object: the board's animation layer.
class FruitAnimOwner {
public:
    virtual ~FruitAnimOwner() = default;
    /// The node leaves its parent and goes, with its object, back to the pool of `kind` (1–6).
    virtual void recycleFruit(const engine::Node::Ptr& node, const std::shared_ptr<FriutBase>& object, int kind) = 0;
    /// The board the objects write into (the layer's callbackListener); null when it is gone.
    virtual ChessBoxBoard* fruitBoard() = 0;
};

/// The base of the six fruit classes: the shared state and callbacks.
class FriutBase : public LayoutOwner {
public:
    /// An object; with an end function it is the unpooled kind the soiling spread uses.
    explicit FriutBase(std::function<void()> callBackFunc = {});

    /// The class's layout ("apple_ani", "orange_ani", "grape", "strawberry", "lemon_ani", "blueberry").
    virtual std::string layoutFile() const = 0;
    /// The kind's clean code (1–6).
    virtual int cleanCode() const = 0;

    /// Loads the layout with the object as owner, keeps the root in `layer`, sets the two codes and
    /// returns the root (null, logged, when the layout cannot be loaded).
    engine::Node::Ptr createLayer();
    /// Runs a pose sequence and changes nothing else.
    void DefaultPlay(const std::string& sequence);
    /// Stores cell, land-change record, owner and islastdrop; isDropWay false for "clear" and
    /// "dirty", true otherwise; runs the sequence.
    virtual void play(const std::string& sequence, int cell, std::optional<LanderChange> change,
                      std::weak_ptr<FruitAnimOwner> owner, bool islastdrop);

    // Layout callbacks (bound by name).
    virtual void dropcleancallback();
    void dropdirtycallback();
    void cleancallback();
    void dirtycallback();
    void dirtycallback1();
    void faceChangeCallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    engine::Node::Ptr layer;
    int recycleFriutType = 0;  // clean code 1–6
    int friutType = 0;         // dirty code 7–12
    std::function<void()> callBackFunc;
    int index = 0;
    std::weak_ptr<FruitAnimOwner> callbackObj;
    std::optional<LanderChange> landerChange;
    bool islastdrop = false;
    bool isDropWay = true;
    bool isExtrusion = false;  // blueberry only: a blueberry sprayed from a full pail

protected:
    /// The board piece of `index`, or null when the board is gone.
    CustomGoodsSprite* piece() const;
    /// Back to the pool of the kind (nothing when the owner is gone).
    void backToPool();
    /// Removes the node's own count badge (tag 1243).
    void removeNodeBadge();
    /// The piece's count badge as its record reads (the board added the lawn bonus as it landed).
    void showCount();
    /// The board the owner writes into, or null when the owner or the board is gone.
    ChessBoxBoard* board() const;
    /// Runs a sequence of the layout (logged when no layout is loaded).
    void runSequence(const std::string& sequence);
    /// Shows the piece (nothing when the board is gone).
    void showPiece();
    /// Re-skins the piece to the value its record holds (the board wrote the landing's result
    /// as the piece landed); nothing when the board is gone.
    void showPieceValue();
};

class FriuteApple : public FriutBase {
public:
    using FriutBase::FriutBase;
    std::string layoutFile() const override { return "apple_ani"; }
    int cleanCode() const override { return 1; }
};

class FriuteOrange : public FriutBase {
public:
    using FriutBase::FriutBase;
    std::string layoutFile() const override { return "orange_ani"; }
    int cleanCode() const override { return 2; }
};

class FriuteGrape : public FriutBase {
public:
    using FriutBase::FriutBase;
    std::string layoutFile() const override { return "grape"; }
    int cleanCode() const override { return 3; }
};

class FriuteStrawberry : public FriutBase {
public:
    using FriutBase::FriutBase;
    std::string layoutFile() const override { return "strawberry"; }
    int cleanCode() const override { return 4; }
};

class FriuteLemon : public FriutBase {
public:
    using FriutBase::FriutBase;
    std::string layoutFile() const override { return "lemon_ani"; }
    int cleanCode() const override { return 5; }
};

/// The blueberry also serves as the water drop a full pail sprays (isExtrusion).
class FriuteBlueberry : public FriutBase {
public:
    using FriutBase::FriutBase;
    std::string layoutFile() const override { return "blueberry"; }
    int cleanCode() const override { return 6; }

    void play(const std::string& sequence, int cell, std::optional<LanderChange> change,
              std::weak_ptr<FruitAnimOwner> owner, bool islastdrop) override;
    /// The same with the sprayed-water flag (unset when not given).
    void play(const std::string& sequence, int cell, std::optional<LanderChange> change,
              std::weak_ptr<FruitAnimOwner> owner, bool islastdrop, bool extrusion);

    void dropcleancallback() override;
    void ExtrusionCallback();
    void ExtrusionForDirtyCallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;
};

/// A new object of the kind's class (1–6; null for any other), its layout not yet loaded.
std::shared_ptr<FriutBase> makeFriutObject(int kind, std::function<void()> callBackFunc = {});
