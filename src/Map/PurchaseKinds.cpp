/*
 * Holds the fixed table of what the purchase dialog can sell and finds a row by prop type; a type
 * without a row counts as not sold, and PurchasePropsItemLayer::make then builds no dialog.
 */
#include "PurchaseKinds.h"

#include <array>

#include "Constants.h"

const PurchaseKind* purchaseKindOf(int type) {
    // The size must match the rows: a larger one would add default rows of type 0, which a lookup
    // of 0 would then find.
    static const std::array<PurchaseKind, 9> kinds{{
        {Constants::PropsNameEradicate, "dj_zhanzi.png", false, "PurchaseEradicateTitle.png", "PurchaseEradicateDescrip", true},
        {Constants::PropsNameClearRow, "dj_tuolaji.png", false, "PurchaseCartsTitle.png", "PurchaseCartsDescrip", false},
        {Constants::PropsNameFruitAddition, "dj_jia1.png", false, "PurchaseFruitBuffTitle.png", "PurchaseFruitBuffDescrip", true},
        {Constants::PropsNameClearMagic, "dj_mobang.png", false, "PurchaseMagicWandTitle.png", "PurchaseMagicWandDescrip", true},
        {Constants::PropsNameCleanFruit, "dj_jinghua.png", false, "PurchaseCleanAllFruitTitle.png", "PurchaseCleanAllFruitDescrip",
         true},
        {Constants::PropsNameEvoluation, "dj_jian.png", false, "PurchaseEvoluationAllEggTitle.png",
         "PurchaseEvoluationAllEggDescrip", true},
        {Constants::PropsNameFiveSteps, "dj_jia5.png", false, "PurchaseExtraMoveTitle.png", "PurchaseExtraMoveDescrip", false},
        {Constants::PropsNameBomb, "dj_zhadan.png", false, "PurchaseBombTitle.png", "PurchaseBombDescrip", false},
        {Constants::PropsNameHearts, "xinxin.png", true, "PurchaseHertTitle.png", "PurchaseHeartDescrip", true},
    }};
    // The table is static, so the returned pointer stays valid and callers neither copy nor free
    // it.
    for (const PurchaseKind& kind : kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}
