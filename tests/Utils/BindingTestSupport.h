// Shared by the layout-binding and screen tests: a running headless scene with the binding's test
// layouts on the asset path, taps through the touch dispatcher, and captured log lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameScreen.h"
#include "LayoutBinding.h"
#include "UtilsTestSupport.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace binding_test {

/// The test layouts, by the name the loader finds them under.
inline std::string layoutFile(const std::string& base) { return "binding/" + base + ".json"; }

inline engine::DirectorConfig logicOnly() { return GameScreen::logicOnly(); }

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        engine::assets::setSearchRoots({std::string(PLOVENDA_TEST_DATA) + "/layouts"});
        engine::LayoutLoader::clearCache();
        layoutControllers().clear();
        director.runWithScene(scene);
    }
    ~SceneTest() override {
        engine::LayoutLoader::clearCache();
        engine::assets::setSearchRoots({});
        layoutControllers().clear();
    }

    void step(double seconds) { director.stepSeconds(seconds); }

    /// A whole touch at one point: began, then ended.
    void tap(float x, float y) {
        touchDown(x, y);
        touchUp(x, y);
    }
    void touchDown(float x, float y) {
        ++m_touchId;
        m_at = m_start = {x, y};
        director.touchDispatcher().touchBegan(engine::Touch{m_touchId, m_at, m_at, m_start});
    }
    void touchMove(float x, float y) {
        const engine::Vec2 to{x, y};
        director.touchDispatcher().touchMoved(engine::Touch{m_touchId, to, m_at, m_start});
        m_at = to;
    }
    void touchUp(float x, float y) {
        const engine::Vec2 to{x, y};
        director.touchDispatcher().touchEnded(engine::Touch{m_touchId, to, m_at, m_start});
    }

    utils_test::LogCapture log;  // first in, last out: the director's teardown still logs into it
    /// What screens and owners saw; outlives the director, whose teardown still sends exit hooks.
    std::vector<std::string> trace;
    engine::Director director{logicOnly()};
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();

private:
    int m_touchId = 0;
    engine::Vec2 m_at;
    engine::Vec2 m_start;
};

}  // namespace binding_test
