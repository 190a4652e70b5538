// The map of a player who has come far: a frontier saved by one run opens the map there in the next,
// centred on it. With PLOVENDA_MAP_E2E_FOLDER set, the saved folder is also copied there for the
// end-to-end run that opens a boss stage below the frontier (tests/e2e/map_play.sh).
#include "MapTestSupport.h"

#include <cstdlib>

namespace {

using maptest::MapTest;

constexpr int kFrontier = 11;

class MapSavedFrontierTest : public MapTest {};

TEST_F(MapSavedFrontierTest, AFrontierSavedByOneRunOpensTheMapThereInTheNext) {
    start([](App& app) {
        for (int i = 1; i < kFrontier; ++i) app.registry().stageDataPlayer->setCurentStageId();
    });
    ASSERT_EQ(progress().getCurentStageId(), kFrontier);
    m_app.reset();

    if (const char* out = std::getenv("PLOVENDA_MAP_E2E_FOLDER"); out && *out) {
        std::filesystem::create_directories(out);
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            if (entry.is_regular_file() && entry.path().filename().string().find("StageInfo") == 0)
                std::filesystem::copy_file(entry.path(), std::filesystem::path(out) / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
    }

    startOnMap();
    EXPECT_EQ(progress().getCurentStageId(), kFrontier);
    EXPECT_TRUE(board().button(kFrontier)->isEnabled());
    EXPECT_FALSE(board().button(kFrontier + 1)->isEnabled());
    EXPECT_EQ(board().headLayer->getPosition(), board().button(kFrontier)->getPosition());
    EXPECT_NEAR(buttonPoint(kFrontier).y, 568.f, 0.5f) << "the map opens centred on the frontier";
    EXPECT_EQ(board().button(10)->getTitleForState(engine::PushButton::State::Normal), "10");
}

}  // namespace
