#include "DataStartup.h"

#include <utility>

#include "FolderSaveStore.h"
#include "ItemsManager.h"
#include "PlayerData.h"
#include "ShareKitManger.h"
#include "SoundUtils.h"
#include "StageDataPlayer.h"
#include "StageTable.h"
#include "StageWin.h"
#include "TaskDataPlayer.h"
#include "TeachDataPlayer.h"
#include "UserDataPlayer.h"

namespace {

// The player record as the bridge's wallet and as the sound's switches.
class PlayerRecordAdapter : public GemsWallet, public SoundSwitches {
public:
    explicit PlayerRecordAdapter(std::shared_ptr<PlayerData> player) : m_player(std::move(player)) {}
    bool addRewardGolds(int count) override { return m_player->addGolds(count) && m_player->isStored(); }
    bool bgMusicOn() const override { return m_player->getPlayerInfo().SettingInfo.settingBgMusic; }
    bool effectMusicOn() const override { return m_player->getPlayerInfo().SettingInfo.setttingEffectMusic; }

private:
    std::shared_ptr<PlayerData> m_player;
};

std::shared_ptr<PlayerRecordAdapter> adapterOf(App& app) {
    const auto& player = app.registry().playerData;
    return player ? std::make_shared<PlayerRecordAdapter>(player) : nullptr;
}

}  // namespace

void addDataStartupParts(StartupParts& parts, std::shared_ptr<SaveStore> store) {
    // One store for every owner, made when the first owner needs it: the writable folder is known
    // only once start-up has set it.
    auto shared = std::make_shared<std::shared_ptr<SaveStore>>(std::move(store));
    auto storeOf = [shared](App& app) {
        if (!*shared) *shared = std::make_shared<FolderSaveStore>(app.docPath());
        return *shared;
    };

    parts.userDataPlayer = [](App& app) { return std::make_shared<UserDataPlayer>(app.docPath()); };
    parts.stageDataPlayer = [storeOf](App& app) {
        auto stages = std::make_shared<StageTable>();
        stages->loadDefault();  // a broken table logs and stays empty; progress still loads
        return std::make_shared<StageDataPlayer>(storeOf(app), std::shared_ptr<const StageTable>(stages));
    };
    parts.playerData = [storeOf](App& app) {
        const std::weak_ptr<ShareKitManger> bridge = app.bridge();
        auto player = std::make_shared<PlayerData>(storeOf(app), app.clock(), [bridge](std::string_view event) {
            if (const auto b = bridge.lock()) b->AnalysisUMData(event);
        });
        // A win stored just before the game was stopped gets its beans and heart now.
        if (const auto& progress = app.registry().stageDataPlayer) creditStoredWin(*progress, *player);
        return player;
    };
    parts.gemsWallet = [](App& app) -> std::shared_ptr<GemsWallet> { return adapterOf(app); };
    parts.soundSwitches = [](App& app) -> std::shared_ptr<const SoundSwitches> { return adapterOf(app); };
    parts.itemsManager = [storeOf](App& app) {
        return std::make_shared<ItemsManager>(storeOf(app), app.clock(), app.registry().playerData);
    };
    parts.taskDataPlayer = [storeOf](App& app) {
        return std::make_shared<TaskDataPlayer>(storeOf(app), app.clock(), app.registry().playerData, app.random());
    };
    // The overlays come from the stage layer, which sets its factory once it exists.
    parts.teachDataPlayer = [storeOf](App& app) {
        return std::make_shared<TeachDataPlayer>(storeOf(app), app.clock());
    };
}

StartupParts dataStartupParts(std::shared_ptr<SaveStore> store) {
    StartupParts parts;
    addDataStartupParts(parts, std::move(store));
    return parts;
}
