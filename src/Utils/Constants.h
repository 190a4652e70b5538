// The game's shared codes and numbers: board size and codes, modes, props, currencies, praise tiers,
// exchange packs and analytics event names. Plain C++ only, so bots and tools can use it.
#pragma once

#include <string_view>

namespace Constants {

// --- board size ---
inline constexpr int MAXWIDNUM = 8;  // cells in a board row
inline constexpr int MAXHEINUM = 8;  // rows of the board

// --- hearts ---
/// Stages from this one up cost a heart to start, and give it back when won.
inline constexpr int kFirstHeartStage = 21;

// --- sound volumes ---
inline constexpr float DEFAULT_BG_MUSIC_VOLUME = 0.5f;
inline constexpr float DEFAULT_EFFECT_MUSIC_VOLUME = 0.5f;

// --- board codes: grounds, special pieces ---
inline constexpr int TERRAIN_NORMAL = 0;
inline constexpr int TERRAIN_ICE = 502;
inline constexpr int TERRAIN_BLOCK = 504;
inline constexpr int TERRAIN_EXIT = 601;
inline constexpr int TERRAIN_LAWN = 711;
inline constexpr int TERRAIN_DIRT = 717;
inline constexpr int GOODSTYPE_RADOM = 0;
inline constexpr int GOODSTYPE_FLOWERS = 701;
inline constexpr int GOODSTYPE_PAIL = 710;
inline constexpr int colorfulFruit = 999;
inline constexpr int WildBoar = 801;

// --- board codes: fruits (a dirty fruit is its clean kind + 6) ---
inline constexpr int apple = 1;
inline constexpr int radish = 2;
inline constexpr int onion = 3;
inline constexpr int strawberry = 4;
inline constexpr int sun = 5;
inline constexpr int water = 6;
inline constexpr int dirty_apple = 7;
inline constexpr int dirty_radish = 8;
inline constexpr int dirty_onion = 9;
inline constexpr int dirty_strawberry = 10;
inline constexpr int dirty_sun = 11;
inline constexpr int dirty_water = 12;

// --- board codes: the two egg families ---
inline constexpr int chickenEgg = 702;
inline constexpr int chickenBrokenEgg = 703;
inline constexpr int chicken = 704;
inline constexpr int dinosaurGrassEgg = 712;
inline constexpr int dinosaurEgg = 713;
inline constexpr int dinosaurBrokenEgg = 714;
inline constexpr int dinosaur = 715;

// --- land-change modes of a landing, swap or cleaning animation ---
inline constexpr int NonLandChange = 0;
inline constexpr int NormalToDirt = 1;
inline constexpr int DirtToLawn = 2;
inline constexpr int NormalToLawn = 3;

// --- beans paid for a new best of one, two or three stars ---
inline constexpr int star1RewardCount = 75;
inline constexpr int star2RewardCount = 125;
inline constexpr int star3RewardCount = 250;

// --- game modes, as the stage definitions name them ---
inline constexpr std::string_view FarmClassicMode = "plovenda_classic";
inline constexpr std::string_view FarmBossMode = "plovenda_boss";
inline constexpr std::string_view FarmCollectionMode = "plovenda_collection";

// --- board input modes ---
inline constexpr std::string_view ChessNormalMode = "chessbox_normal";
inline constexpr std::string_view ChessRefreshMode = "chessbox_refresh";
inline constexpr std::string_view ChessStagePropertyMode = "chessbox_StageProperty";
inline constexpr std::string_view ChessStageEradicatePropertyMode = "ChessStageEradicatePropertyMode";
inline constexpr std::string_view ChessStageCartPropertyMode = "ChessStageCartPropertyMode";
inline constexpr std::string_view ChessStageMagicPropertyMode = "ChessStageMagicPropertyMode";

// --- focus markers (layout sequences) and focus types of a piece move ---
inline constexpr std::string_view NormalFocusTipsType = "focusTipsAnim";
inline constexpr std::string_view EradicateFocusTipsType = "focusTipsAnim_chanzi";
inline constexpr std::string_view CartFocusTipsType = "focusTipsAnim_tuolaji";
inline constexpr std::string_view MagicWandFocusTipsType = "focusTipsAnim_mobang";
inline constexpr int FocusTypeDest = 0;
inline constexpr int FocusTypeSelect = 1;
inline constexpr int FocusTypeDrop = -1;

// --- props ---
inline constexpr int PropsNameEradicate = 101;      // shovel: removes one piece
inline constexpr int PropsNameCleanFruit = 102;     // every dirty piece becomes clean
inline constexpr int PropsNameFiveSteps = 201;      // five extra moves at the next stage's start
inline constexpr int PropsNameBomb = 202;           // bomb piece at the next stage's start
inline constexpr int PropsNameClearRow = 203;       // cart: clears a row
inline constexpr int PropsNameFruitAddition = 204;  // +1 for every target fruit
inline constexpr int PropsNameClearMagic = 205;     // magic wand: clears one kind
inline constexpr int PropsNameEvoluation = 206;     // every caterpillar becomes a cocoon
inline constexpr int PropsNameHearts = 207;         // a heart refill in the purchase dialog
inline constexpr int PropsBaseTag = 10000;          // + prop id: tag of that prop's recovery indicator

// --- purchases and currencies ---
inline constexpr std::string_view CurrencyTypeGold = "GoldCurrency";  // pay in diamonds
inline constexpr std::string_view CurrencyTypeCoin = "CoinCurrency";  // pay in beans
inline constexpr int BUY_EXCEPTION = -200;                            // heart refill while the hearts are full
inline constexpr std::string_view BillingPurchaseCoin = "PurchaseCoin";
inline constexpr std::string_view GameInternalWay = "GameInternalWay";
inline constexpr std::string_view fromMainMap = "fromMainMap";

/// One diamonds-for-beans pack: `diamond` paid, `gold` beans received.
struct PurchaseGoldPack {
    int diamond;
    int gold;
};
inline constexpr PurchaseGoldPack PurchaseGoldLevel1{10, 1000};
inline constexpr PurchaseGoldPack PurchaseGoldLevel2{28, 3000};
inline constexpr PurchaseGoldPack PurchaseGoldLevel3{95, 10000};
inline constexpr PurchaseGoldPack PurchaseGoldLevel4{279, 30000};
inline constexpr PurchaseGoldPack PurchaseGoldLevel5{449, 50000};

// --- pig thief ---
inline constexpr std::string_view RabbitStealMode = "rabbit";
inline constexpr std::string_view NoneStealMode = "none";

/// A praise tier after a turn: shown up to `count` collected units; `type` names its sequence.
struct FontEffectTier {
    int count;
    std::string_view type;
};
inline constexpr FontEffectTier noneFontEffect{10, "none"};
inline constexpr FontEffectTier GoodFontEffect{15, "Good"};
inline constexpr FontEffectTier GreatFontEffect{20, "Excellent"};
inline constexpr FontEffectTier PrefectFontEffect{25, "Prefect"};
inline constexpr FontEffectTier AwesomeFontEffect{30, "Amazing"};

/// The praise tier of a turn's collected count: up to 10 none, then Good, Excellent, Prefect,
/// and anything above 25 Amazing.
constexpr const FontEffectTier& fontEffectForCount(int count) {
    if (count <= noneFontEffect.count) return noneFontEffect;
    if (count <= GoodFontEffect.count) return GoodFontEffect;
    if (count <= GreatFontEffect.count) return GreatFontEffect;
    if (count <= PrefectFontEffect.count) return PrefectFontEffect;
    return AwesomeFontEffect;
}

// --- kinds of removal and soil timings ---
inline constexpr int NormalEliminate = 0;
inline constexpr int BombBrokenEliminate = 1;
inline constexpr float dirtytime = 0.23f;  // seconds: a piece turning dirty
inline constexpr float cleantime = 0.2f;   // seconds: a piece turning clean

// --- analytics events sent to the native bridge ---
inline constexpr std::string_view START_STAGE = "start_stage";
inline constexpr std::string_view GIVEUP_STAGE = "giveup_stage";
inline constexpr std::string_view RETRY_STAGE = "retry_stage";
inline constexpr std::string_view CONTINUE_STAGE_GEMS = "continue_stage_gems";
inline constexpr std::string_view NEXT_STAGE = "next_stage";
inline constexpr std::string_view USE_ERADICATE = "use_eradicate";
inline constexpr std::string_view USE_CART = "use_cart";
inline constexpr std::string_view USE_FRUITADDITION = "use_fruitaddition";
inline constexpr std::string_view USE_MAGIC = "use_magic";
inline constexpr std::string_view USE_EVOLUTION = "use_evolution";
inline constexpr std::string_view USE_CLEANFRUIT = "use_cleanfruit";
inline constexpr std::string_view GET_LOGIN_REWARD = "get_login_reward";
inline constexpr std::string_view COMPLETE_MISSION = "complete_mission";
inline constexpr std::string_view RECOVERY_HEART = "recovery_heart";

// Kept for completeness; nothing reads them.
inline constexpr int exchangeWay = 1001;
inline constexpr int dropWay = 1002;
inline constexpr float Dropextrusiontime = 0.3f;

}  // namespace Constants
