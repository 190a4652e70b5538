// The stage's animation layer: a layer of the board's size lying exactly over the board, drawing
// everything transient there. Removed pieces fly to their target slot (or the boar) or pop where
// they stand; flowers, pails and ice stand on their cells and play their growth, filling and
// breaking; a full pail sprays water drops; pooled fruits play landings, soiling and cleaning over
// a cell; the focus marker, the praise text, the pig and the reshuffle notice come and go; pooled
// hint nodes wiggle the pieces of a possible move.
//
// The board owns the layer object (through the stage) and drives it; the layer calls the board and
// the stage scene back through plain pointers that their owners clear when they go. Every action
// end and timer the layer starts holds it weakly and does nothing once it is gone.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChessBoxAnimation.h"
#include "FarmLandNodes.h"
#include "FriutBase.h"
#include "FruitFactoryPlayer.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

class ChessBoxStage;
class FarmCartsLayer;
class FarmEradicateLayer;
class FarmFontEffectTipsNode;
class FarmMagicLayer;
class FruitFocusTips;
class GoodsSpriteTipsNode;
class PigNode;
class RefreshChessBoxLayer;

/// A target slot's place in the world (a boss stage adds the boar under WildBoar).
struct ItemTargetPos {
    int type = 0;
    engine::Vec2 pos;
};

/// One pending departure of a removed piece.
struct GainFruitEntry {
    int value = 0;                        // piece code
    int count = 0;                        // units it carries (none for the colour bomb)
    engine::Node::Ptr itemSprite;         // its node on the layer
    std::shared_ptr<FriutBase> itemObj;   // the fruit object of a pooled fruit node
    bool isplay = false;                  // plays its kind's harvest sound
    int tag = 0;                          // flowers: the flower node's tag
};

/// One water drop from a full pail.
struct WaterDropEntry {
    int value = Constants::water;
    engine::Vec2 destXY;  // the target cell's centre
    int tag = 0;          // the target cell
    engine::Node::Ptr itemSprite;
    std::shared_ptr<FriutBase> itemObj;
};

/// The animation state of one cell node, kept under the node's tag.
template <class Obj>
struct CellAnimState {
    std::shared_ptr<Obj> obj;
    bool isUpdate = false;  // a sequence waits for the next animation call
    int pre = 0;            // the piece's previous animation status
    int curr = 0;           // its new one
};

class ChessBoxAnimLayer final : public ChessBoxAnimation,
                                public FruitAnimOwner,
                                public std::enable_shared_from_this<ChessBoxAnimLayer> {
public:
    // Tags of the single nodes (single-instance keys) and the bases of the cell-node tags.
    static constexpr int kFocusTipsTag = 7758;
    static constexpr int kEradicateTag = 7759;
    static constexpr int kRefreshTag = 7760;
    static constexpr int kCartsTag = 7761;
    static constexpr int kMagicTag = 7762;
    static constexpr int kPigTag = 7763;
    static constexpr int kFontEffectTag = 7764;
    static constexpr int kFlowerTagBase = 10000;
    static constexpr int kPailTagBase = 20000;
    static constexpr int kIceTagBase = 30000;
    /// Where a collected piece flies when its kind has no slot.
    static constexpr engine::Vec2 kDefaultDestination{320, 600};

    /// A new layer object (new); callbacks refer to it weakly, so it must live in a shared_ptr.
    static std::shared_ptr<ChessBoxAnimLayer> create();
    ChessBoxAnimLayer() = default;
    ~ChessBoxAnimLayer() override;
    ChessBoxAnimLayer(const ChessBoxAnimLayer&) = delete;
    ChessBoxAnimLayer& operator=(const ChessBoxAnimLayer&) = delete;

    // --- set-up ---------------------------------------------------------------------------------
    /// Empties every list, map and single-node record, makes the layer (8 x 8 cells, anchored at its
    /// lower-left corner) and reads the cell size from the picture of piece 1.
    engine::Node::Ptr createLayer();
    /// Stores the target slots and the game mode; no destinations yet, normal removals, no damage,
    /// an empty hint pool.
    void initData(std::vector<ItemTargetPos> targetPosList, std::string gameMode);
    ChessBoxBoard* board() override { return callbackListener.lock().get(); }
    void setCallBackListener(WeakLink<ChessBoxBoard> board) override { callbackListener = std::move(board); }
    /// The stage scene the landings report to (null, or once it is gone: they count nothing).
    void setStageProperty(WeakLink<ChessBoxStage> stage) { StagePropertyController = std::move(stage); }
    /// Converts the target slots' world positions into the layer's own coordinates; call once the
    /// layer is in the scene over the board.
    void setTargetItemPos();

    // --- departures of removed pieces ---------------------------------------------------------
    void SetEliminateWay(int way) override { EliminateWay = way; }
    void clearTabFruitList() override { tabFruitList.clear(); }
    void setChessAnimModeStatus(const std::string& mode) override { GainFruitMode = mode; }
    void AddGainFruitSp(int value, float x, float y, int count, bool isplay) override;
    void AddEggAnimal(int value, float x, float y) override;
    void GainFruitAnimation() override;
    /// The flight of a target-kind piece (or a grown flower) to its slot or the boar.
    void FruitAnimation(const GainFruitEntry& entry);
    /// The pop of any other removed piece where it stands.
    void FruitAnimationSmallScale(const GainFruitEntry& entry);
    void subBossBloodAnim() override;

    // --- cell nodes ---------------------------------------------------------------------------
    void AddPailSp(int cell, int pre, int curr, float x, float y) override;
    void AddFlowerSp(int cell, int pre, int curr, float x, float y) override;
    void AddIceLander(int cell, float x, float y, bool isUpdate) override;
    void updateIceLander(int cell, bool isUpdate) override;
    void IceLanderAnimation() override;
    void FlowerAnimation() override;
    void PailAnimation() override;
    /// One water drop's flight from its node's position to its target cell, and its landing.
    void WaterMoveAnim(const WaterDropEntry& entry);

    // --- fruit and egg animations over a cell -------------------------------------------------
    void FruitAnimationForSelf(int cell, int value, float x, float y, const std::string& sequence,
                               const std::optional<LanderChange>& change, bool flag) override;
    void recycleFruit(const engine::Node::Ptr& node, const std::shared_ptr<FriutBase>& object, int kind) override;
    ChessBoxBoard* fruitBoard() override { return callbackListener.lock().get(); }
    void EggBrokenAnimForSelf(int cell, int value, float x, float y, const std::string& sequence, bool flag,
                              bool isjudge) override;

    // --- single nodes -------------------------------------------------------------------------
    void SetFruitFocusTipsAnim(float x, float y, const std::string& sequence) override;
    void RemoveFruitFocusTipsAnim() override;
    void SetFontEffect(const std::string& sequence, float x, float y) override;
    void AddPigAnimInChess(float x, float y) override;
    void PigHitedStun() override;
    bool PigFleeAnimInChess() override;
    /// The end of "pigrun": the pig leaves the layer (kept for the next steal) and the board refills
    /// its cell. Does nothing while the pig is not on the layer, so a run ends once.
    void pigFleeEnded();
    void refreshChessAnim() override;
    /// The shovel's effect at a point (tag 7759, depth 0); one still showing moves there and plays
    /// again, so every use strikes. False when it cannot be shown (no strike will come).
    bool SetEradicateAnimInChess(float x, float y);
    /// The cart's effect at a point (tag 7761, depth 4), unless one still runs. False when none shows.
    bool SetCartsAnimInChess(float x, float y);
    /// The wand's effect at a point (tag 7762, depth 1); one still showing gives way to it, so every
    /// use lands. False when it cannot be shown (no spell will land).
    bool SetMagicAnimInChess(float x, float y);
    /// A sparkle burst (FruitParticleNode) at a point, running the sequence.
    void SetFruitParticleNode(const std::string& sequence, float x, float y);

    // --- hints --------------------------------------------------------------------------------
    void GoodsSpriteTipsAnim(int cell, int value, float x, float y, const std::string& name, int tag) override;
    void CleanPreTipsFruit(const std::vector<HintTag>& tags) override;
    /// A hint node's wiggle ended or was cut short: off its parent, into the pool.
    void recycleGoodsSprite(const engine::Node::Ptr& node, const std::shared_ptr<GoodsSpriteTipsNode>& object);
    /// A hint node and its object from the pool (made with its layout when the pool is empty).
    std::pair<engine::Node::Ptr, std::shared_ptr<GoodsSpriteTipsNode>> getNewGoodsSprite();
    /// Pushes a hint node and its object onto the pool (never twice, never with a parent).
    void freeGoodsSprite(const engine::Node::Ptr& node, const std::shared_ptr<GoodsSpriteTipsNode>& object);

    /// Shows the board piece of a cell again (nothing when the board is gone).
    void showPiece(int cell);

    // --- fields (the names the board, stage and tests read) -----------------------------------
    engine::Node::Ptr layer;
    GridSize cb_GridSize;
    WeakLink<ChessBoxBoard> callbackListener;
    WeakLink<ChessBoxStage> StagePropertyController;
    std::vector<ItemTargetPos> targetPosList;
    std::map<int, engine::Vec2> destTargetPosList;
    std::string gameMode{Constants::FarmClassicMode};
    int EliminateWay = Constants::NormalEliminate;
    std::string GainFruitMode;
    int turnOnceTotalBloodvalue = 0;
    std::vector<GainFruitEntry> tabFruitList;

    struct PigRecord {
        engine::Node::Ptr pigNode;
        std::shared_ptr<PigNode> pigObj;
        int pigIndex = 0;
    } pigPig;
    struct FocusTipRecord {
        engine::Node::Ptr tipsNode;
        std::shared_ptr<FruitFocusTips> tipsObj;
    } focusTip;
    struct FontEffectRecord {
        engine::Node::Ptr fontNode;
        std::shared_ptr<FarmFontEffectTipsNode> fontObj;
    } fontEffect;

    std::map<int, CellAnimState<FarmFlower>> tabFlowerList;
    std::map<int, CellAnimState<FarmPail>> tabPailList;
    std::map<int, CellAnimState<FarmIceLander>> tabIceLanderList;
    std::map<int, std::shared_ptr<GoodsSpriteTipsNode>> cb_fruitObj;
    std::vector<engine::Node::Ptr> GoodsSpriteTipsArr;
    std::vector<std::shared_ptr<GoodsSpriteTipsNode>> GoodsSpriteTipsObjArr;

    /// Fruit nodes borrowed from the fruit pool and not yet given back.
    size_t borrowedFruitCount() const { return m_borrowedFruit.size(); }

private:
    bool isBossStage() const { return gameMode == Constants::FarmBossMode; }
    /// Calls fn after `delay` seconds on a timer owned by this object (at once for 0).
    void after(float delay, std::function<void()> fn);
    /// A fruit node of the kind from the pool, remembered as borrowed; null (logged) when none.
    BoxFruit borrowFruit(int kind);
    /// Gives back every borrowed fruit node.
    void giveBackAllFruit();
    /// Gives a borrowed fruit node back: off its parent, no badge, scale 1. A node not borrowed (or
    /// already given back) only leaves its parent.
    void returnFruit(const engine::Node::Ptr& node, int kind, const std::shared_ptr<FriutBase>& object);
    /// The board piece of a cell, or null (board gone, no such cell).
    CustomGoodsSprite* pieceOf(int cell) const;
    /// The harvest sound of a departure, when the rule lets it play.
    void playHarvestSound(const GainFruitEntry& entry) const;
    /// The pose a departing fruit shows ("face_2" clean, "face_3" dirty; none for others).
    static void playDeparturePose(const GainFruitEntry& entry);
    /// The end of a flight: the node goes, then the landing is counted.
    void flightLanded(const GainFruitEntry& entry);
    /// The end of a pop: the node goes, nothing is counted.
    void popEnded(const GainFruitEntry& entry);
    /// The end of a water drop's flight at its target cell.
    void waterLanded(const WaterDropEntry& entry);
    /// Where a flight of this value goes, in layer coordinates.
    engine::Vec2 destinationOf(int value) const;
    /// The board column (1–8) under a layer point.
    int columnAt(engine::Vec2 p) const;

    std::map<const engine::Node*, BoxFruit> m_borrowedFruit;
    std::shared_ptr<RefreshChessBoxLayer> m_refreshNotice;
    // The prop effects, also kept while the layer is off the running scene.
    std::shared_ptr<FarmEradicateLayer> m_eradicate;
    std::shared_ptr<FarmCartsLayer> m_carts;
    std::shared_ptr<FarmMagicLayer> m_magic;
};
