/*
 * Connects the map to the rest of the game: it hands start-up the title screen, gives the
 * stage-end screens their way to the map, and starts a stage straight from the title. It also
 * describes the map, the open dialogs and the tasks as single lines of text. Paths that need a map
 * go through Map::create and may build it, while the text functions only look at what exists, so
 * asking for a description changes nothing.
 */
#include "MapStartup.h"

#include "FarmInBillingPurchaseLayer.h"
#include "GameStartLayer.h"
#include "Map.h"
#include "MapScrollLayer.h"
#include "MissionStartLayer.h"
#include "ScreenFlow.h"
#include "SettlementWorld.h"
#include "StageLauncher.h"
#include "TaskDataPlayer.h"
#include "TaskViews.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

namespace {

// The map as the stage-end screens reach it. It holds nothing: every call asks the running App's
// map, which is built on first use (a stage opened with --stage reaches it on its way out).
class MapWorld final : public SettlementWorld {
public:
    engine::Node::Ptr createMissionStartLayer(int stageId, std::function<void()> onClose) override {
        // The popup holds itself until its layer is shown.
        return std::make_shared<MissionStartLayer>(stageId, std::move(onClose))->createLayer();
    }
    // The first call may build the map; the result is null outside a run or when the layer could
    // not be built.
    engine::Node::Ptr mapLayer() override { return Map::create().layer; }
    void initBeansAndDiamon() override {
        // A map not built yet reads the balances when it is.
        if (const auto map = Map::existing()) map->initBeansAndDiamon();
    }
    engine::Node::Ptr createPurchasePropsItemLayer(const PurchaseRequest& request) override {
        const auto map = Map::create().map;
        // The dialog comes from the map's own makers, so a maker replaced there takes effect here
        // too.
        return map ? map->dialogs.createPurchasePropsItemLayer(request) : nullptr;
    }
    void setNeedMoveHeadFlag(bool on) override {
        if (const auto map = Map::create().map) map->setNeedMoveHeadFlag(on);
    }
};

}  // namespace

void addMapParts(StartupParts& parts) {
    // The installed object holds no map, so installing it builds nothing.
    SettlementWorld::install(std::make_shared<MapWorld>());
    parts.readAhead = [](App&) { engine::LayoutLoader::readAheadPictures(GameStartLayer::kLayoutName); };
    parts.titleScreen = [](App&) { return std::make_shared<GameStartLayer>()->createLayer(); };
}

void startStageFromTitle(int stageId, int bonusLevel) {
    App* a = App::current();
    // Both the App and its main layer are needed, so the call stops here, before any map is built.
    if (!a || !a->mainLayer()) {
        engine::logError("startStageFromTitle: no running game to start stage ", stageId, " in");
        return;
    }
    // The map is created and handed to the App before the stage starts; later calls to Map::create
    // answer this same pair.
    Map::Created created = Map::create();
    if (created.map) a->setWorldMap(created.map, created.map);
    StageLauncher::startStage(stageId, bonusLevel);
}

std::string mapStateLine() {
    const auto map = Map::existing();
    if (!map || !map->mapScrollObj) return "map: none";
    const MapScrollLayer& board = *map->mapScrollObj;
    App* a = App::current();
    // A map kept off screen still exists, so being shown is judged by whether its layer's parent
    // is the main layer now.
    const bool shown = a && map->layer && map->layer->getParent() == a->mainLayer().get();
    int firstOpen = 0, lastOpen = 0, head = 0;
    std::string badges;
    for (int id = 1; id <= board.lastStageId(); ++id) {
        const engine::PushButton::Ptr b = board.button(id);
        if (!b) continue;
        // Only the lowest and highest enabled ids are kept, so gaps don't show: open stages 1, 2
        // and 5 read as "1-5", and no open stage as "0-0".
        if (b->isEnabled()) {
            if (!firstOpen) firstOpen = id;
            lastOpen = id;
        }
        // The positions must be equal, which holds when the head was placed on the button. While
        // it is between two buttons the line says "none".
        if (board.headLayer && board.headLayer->getParent() && board.headLayer->getPosition() == b->getPosition())
            head = id;
        // Badges are looked up by tag among the board's children, so the line reports what is
        // attached there. Three stars on stage 1 and one on stage 2 give "1:3,2:1".
        if (const auto badge = board.buttonBaseLayer->getChildByTag(MapScrollLayer::kStarTagBase + id))
            if (const auto stars = std::dynamic_pointer_cast<ButtonStarLayer>(ScreenLayer::ofLayer(*badge)))
                badges += (badges.empty() ? "" : ",") + std::to_string(id) + ":" + std::to_string(stars->starNum);
    }
    // Stage-start popups sit on the map's own layer, not the root layer, so its children are
    // searched. With several, the last one found is named.
    std::string popup = "none";
    if (map->layer)
        for (const auto& child : map->layer->getChildren())
            if (const auto p = std::dynamic_pointer_cast<MissionStartLayer>(ScreenLayer::ofLayer(*child)))
                popup = std::to_string(p->stageId);
    // A full line reads, for example, "map: shown yes open 1-12 badges 1:3,2:1 head 12 popup
    // none".
    return std::string("map: shown ") + (shown ? "yes" : "no") + " open " + std::to_string(firstOpen) + "-" +
           std::to_string(lastOpen) + " badges " + (badges.empty() ? "none" : badges) + " head " +
           (head ? std::to_string(head) : "none") + " popup " + popup;
}

namespace {

// The short name of a dialog on the root layer, or nothing for a full screen.
std::string dialogName(const std::shared_ptr<ScreenLayer>& s) {
    // Casting a null pointer gives null, so a child without a screen falls through to the empty
    // name, which mapDialogsLine leaves out.
    if (std::dynamic_pointer_cast<FarmInBillingPurchaseLayer>(s)) return "exchange";
    if (std::dynamic_pointer_cast<FarmInBillingPurchaseSuccessLayer>(s)) return "exchange-confirmation";
    if (std::dynamic_pointer_cast<TaskDailyView>(s)) return "tasks";
    if (std::dynamic_pointer_cast<TaskLoginView>(s)) return "login-reward";
    if (std::dynamic_pointer_cast<FarmMessageTipsLayer>(s)) return "reward-tip";
    return "";
}

std::string taskRowText(const std::optional<TaskRow>& row) {
    if (!row) return "none";
    // Progress 3 of 5 with the reward not yet taken gives "3/5 no"; an absent row gives "none".
    return std::to_string(row->progress()) + "/" + std::to_string(row->num) + (row->claimed() ? " yes" : " no");
}

}  // namespace

std::string mapDialogsLine() {
    const auto map = Map::existing();
    std::string line = "dialogs: map shows ";
    // Both labels must exist before they are read; a label whose text can't be read shows as "?".
    if (map && map->lb_beans && map->lb_diamon)
        line += "beans " + engine::labelText(map->lb_beans.get()).value_or("?") + " diamonds " +
                engine::labelText(map->lb_diamon.get()).value_or("?");
    else
        line += "nothing";
    std::string open;
    App* a = App::current();
    // Names are joined in the order of the root layer's children, so two open dialogs might read
    // "tasks,reward-tip".
    if (a && a->mainLayer())
        for (const auto& child : a->mainLayer()->getChildren())
            if (const std::string name = dialogName(ScreenLayer::ofLayer(*child)); !name.empty())
                open += (open.empty() ? "" : ",") + name;
    return line + " open " + (open.empty() ? "none" : open);
}

std::string taskStateLine() {
    App* a = App::current();
    const TaskDataPlayer* tasks = a ? a->registry().taskDataPlayer.get() : nullptr;
    if (!tasks) return "tasks: none";
    const TaskInfo& info = tasks->taskInfo();
    std::string line = "tasks: login day " + std::to_string(info.days) + " claimed " +
                       (tasks->getLoginRewardFlag() ? "yes" : "no") + " daily";
    // The three daily rows are printed only when a daily set exists, and each can still be "none"
    // by itself: "daily A 1/5 no B none C 2/2 yes".
    if (info.dailyTask)
        line += " A " + taskRowText(info.dailyTask->TaskA) + " B " + taskRowText(info.dailyTask->TaskB) + " C " +
                taskRowText(info.dailyTask->TaskC);
    else
        line += " none";
    return line + " week " + taskRowText(info.weekTaskList);
}
