/*
 * Fills up to four target slots from the stage's needs and the collected counts, then centres the
 * filled ones. The layout binds each part to its own field; initUI gathers those fields into three
 * parallel lists, so one index reaches a slot's picture, label and mark. Everything starts hidden
 * and just the slots given a target are shown, so the centring must come after the filling.
 */
#include "FarmGameGiveUpLayer.h"

#include "UI.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

const LayoutOwnerInfo& FarmGameGiveUpLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmGameGiveUpLayer>(
        OutOfMovesLayer::layoutOwnerInfo(), {
                                                {"sp_targetitem1", &FarmGameGiveUpLayer::sp_targetitem1},
                                                {"sp_targetitem2", &FarmGameGiveUpLayer::sp_targetitem2},
                                                {"sp_targetitem3", &FarmGameGiveUpLayer::sp_targetitem3},
                                                {"sp_targetitem4", &FarmGameGiveUpLayer::sp_targetitem4},
                                                {"lb_targetitem1", &FarmGameGiveUpLayer::lb_targetitem1},
                                                {"lb_targetitem2", &FarmGameGiveUpLayer::lb_targetitem2},
                                                {"lb_targetitem3", &FarmGameGiveUpLayer::lb_targetitem3},
                                                {"lb_targetitem4", &FarmGameGiveUpLayer::lb_targetitem4},
                                                {"sp_target_status1", &FarmGameGiveUpLayer::sp_target_status1},
                                                {"sp_target_status2", &FarmGameGiveUpLayer::sp_target_status2},
                                                {"sp_target_status3", &FarmGameGiveUpLayer::sp_target_status3},
                                                {"sp_target_status4", &FarmGameGiveUpLayer::sp_target_status4},
                                            });
    return info;
}

void FarmGameGiveUpLayer::initUI() {
    tabSP_targetitemList = {sp_targetitem1, sp_targetitem2, sp_targetitem3, sp_targetitem4};
    tabLB_targetitemList = {lb_targetitem1, lb_targetitem2, lb_targetitem3, lb_targetitem4};
    tabSP_target_statusList = {sp_target_status1, sp_target_status2, sp_target_status3, sp_target_status4};
    // Hidden first, so slots that get no target stay out of sight. A part the layout did not bind
    // is null and skipped.
    for (size_t i = 0; i < kTargetSlots; ++i) {
        for (engine::Node* part :
             {static_cast<engine::Node*>(tabSP_targetitemList[i].get()), tabLB_targetitemList[i].get(),
              static_cast<engine::Node*>(tabSP_target_statusList[i].get())})
            if (part) part->setVisible(false);
    }

    // Counts shown targets, not list entries: needs of 0, 5 and 8 fill slots 0 and 1 with the
    // second and third entries.
    size_t slot = 0;
    for (const ItemTarget& need : stageInfoData.level.itemTargets) {
        if (need.amount == 0) continue;
        if (slot >= kTargetSlots) {
            engine::logWarning(who(), ": stage ", stageInfoData.id, " has more than ", kTargetSlots,
                               " targets; target ", need.type, " is not shown");
            continue;
        }
        // Stays 0 when the collected counts are gone or hold no entry for this type, so a need of
        // 5 shows "0/5".
        int got = 0;
        if (const auto collected = gg_HadGetItemTargets.lock()) {
            const auto it = collected->find(need.type);
            if (it != collected->end()) got = it->second.amount;
        }
        // Meeting the need exactly counts as done: 5 of 5 is green with a tick, 4 of 5 red with a
        // cross. The count isn't capped, so 7 of 5 reads "7/5".
        const bool short_ = got < need.amount;
        if (const auto& picture = tabSP_targetitemList[slot]) {
            picture->setVisible(true);
            UI::setSpriteWithFileFormPlist(picture, UI::getResFileName(need.type));
        }
        if (const auto& label = tabLB_targetitemList[slot]) {
            label->setVisible(true);
            engine::setLabelText(label.get(), std::to_string(got) + "/" + std::to_string(need.amount));
            label->setColor(short_ ? engine::Color3B{255, 0, 0} : engine::Color3B{0, 255, 0});
        }
        if (const auto& mark = tabSP_target_statusList[slot]) {
            mark->setVisible(true);
            UI::setSpriteWithFileFormPlist(mark, short_ ? "no_s.png" : "yes_s.png");
        }
        if (!tabSP_targetitemList[slot] || !tabLB_targetitemList[slot] || !tabSP_target_statusList[slot])
            engine::logWarning(who(), ": the layout lacks a part of target slot ", slot + 1);
        // The slot is used up even when one of its parts is missing, which keeps the three lists
        // in step for later targets.
        ++slot;
    }

    centreShownSlots(slot);
    initPriceAndTouch();
}

// With slots at x 100, 200, 300 and 400 and two shown, the shift is (400 - 200) / 2 = 100, so they
// land at 200 and 300, around the row's middle of 250. Positions change in place, so a second call
// on the same nodes would move them again.
void FarmGameGiveUpLayer::centreShownSlots(size_t shown) {
    // The layout spaces four slots; fewer targets sit in the middle of that row, not at its left.
    if (shown == 0 || shown >= kTargetSlots) return;
    const auto& first = tabSP_targetitemList.front();
    const auto& last = tabSP_targetitemList.back();
    const auto& lastShown = tabSP_targetitemList[shown - 1];
    if (!first || !last || !lastShown) return;
    const float shift = (last->getPositionX() - lastShown->getPositionX()) / 2.f;
    for (size_t i = 0; i < shown; ++i) {
        for (engine::Node* part :
             {static_cast<engine::Node*>(tabSP_targetitemList[i].get()), tabLB_targetitemList[i].get(),
              static_cast<engine::Node*>(tabSP_target_statusList[i].get())})
            if (part) part->setPosition({part->getPositionX() + shift, part->getPositionY()});
    }
}
