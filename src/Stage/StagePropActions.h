// The board side of a stage's props: the prop's board mode, the random focus with its marker when
// the confirm bar opens, the six confirmations, the refusal, and the strikes of the shovel and wand
// effects. What each prop does to the board is the board model's (BoardProps); this class times it,
// plays its effects and gives the board back. The stage scene and the tools' host share it, so a
// prop played headless is the prop the player plays.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "CustomGoodsSprite.h"

class BoardRandom;
class ChessBoxAnimLayer;
class FruitChessBox;

/// What a prop flow asks of its stage scene.
class PropActionStage {
public:
    virtual ~PropActionStage() = default;
    /// The cell the board last reported for the focus (CurrentFocusIndex); -1 for none.
    virtual int propFocusCell() const = 0;
    virtual void setPropFocusCell(int cell) = 0;
    /// Enables the prop buttons of the unlocked slots, or disables all of them.
    virtual void SetPropsController(bool enabled) = 0;
    /// The prop bar's layer shows (ly_property visible).
    virtual void showPropLayer() {}
    /// Takes one charge of `type`; `charges` is what the press read. The slot shows the result.
    virtual void takePropCharge(int type, int charges) = 0;
    /// Whether the stage's tutorial is still due (its props are free then).
    virtual bool isStageTutorialUnfinished() = 0;
    /// The tutorial moves one step on.
    virtual void advanceTutorial() = 0;
    /// An analytics event for the native side.
    virtual void reportPropEvent(std::string_view event) = 0;
};

class StagePropActions {
public:
    /// Seconds after a shovelled flower blooms before the pieces fall, after a shovelled pail pours
    /// before the board checks again, and after the eggs evolve before the board checks again.
    static constexpr float kFlowerDropDelay = 0.1f;
    static constexpr float kPailCheckDelay = 1.f;
    static constexpr float kEvolutionCheckDelay = 0.5f;

    /// The flows of one stage's board and animation layer, answering to `stage`; all three must
    /// outlive this object.
    StagePropActions(FruitChessBox& board, ChessBoxAnimLayer& animation, PropActionStage& stage);
    ~StagePropActions();
    StagePropActions(const StagePropActions&) = delete;
    StagePropActions& operator=(const StagePropActions&) = delete;

    /// The focus marker of the shovel, the cart and the wand; nothing for the others.
    static std::optional<std::string> focusMarkerOf(int type);
    /// The analytics event of a prop's use.
    static std::string_view useEventOf(int type);
    /// Whether the prop acts on a focus cell (shovel, cart, wand).
    static bool takesFocus(int type) { return focusMarkerOf(type).has_value(); }

    /// A press with a charge: the board takes taps in the prop's mode.
    void enterPropMode(int type);
    /// A random cell for the focus, drawn from `random` among the fruits outside ice and blocks,
    /// with its centre; nothing when no cell qualifies.
    std::optional<std::pair<GoodsPosition, int>> RandomStagePropsIndexXY(BoardRandom& random) const;
    /// The bar opens (shovel, cart and wand): a piece the player had picked loses its selected look,
    /// a random focus is drawn from `random` and marked. False when no cell qualifies: the focus is
    /// cleared, and OK then acts as No.
    bool placeFocus(int type, BoardRandom& random);

    // --- the confirmations, each with the charges read at the press ---------------------------------
    void confirmEradicateOneFruit(int charges);
    void confirmClearUpRowProperty(int charges);
    void confirmTargetFruitAddition(int charges);
    void confirmMagicGainFruit(int charges);
    /// Clean fruit and egg evolution are the fifth slot's: `type` is the slot's prop.
    void confirmCleanAllFruit(int type, int charges);
    void confirmEvolutionAllEgg(int type, int charges);
    /// The confirmation of a prop type.
    void confirm(int type, int charges);
    /// No on the bar (and a confirmation with nothing to act on): the buttons come back, the board
    /// goes back to normal and unlocks, the marker goes. The focus keeps its value.
    void refuseProperty();

    /// The shovel's effect strikes: the shovel acts on its cell.
    void shovelAnimCallback();
    /// The wand's spell lands: every piece of the wand's value goes.
    void MagicFruitCallback();

    /// The value the wand removes, from its confirmation to its strike.
    std::optional<int> magicFruitValue;

private:
    bool isFocusOnBoard(int cell) const;
    void lockForProp();
    void chargeUnlessTutorial(int type, int charges);
    void chargeOrTutorialStep(int type, int charges);
    void giveBoardBack();
    void cleaningEnded();
    void after(float seconds, std::function<void()> step);

    FruitChessBox& m_board;
    ChessBoxAnimLayer& m_animation;
    PropActionStage& m_stage;
    int m_shovelCell = -1;
    // Owner of the delayed steps: they die with this object.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
