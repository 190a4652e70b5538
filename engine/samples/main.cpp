// engine-sample: the engine's sample scene, with the options every program of ours takes.
#include <iostream>

#include "SampleScene.h"
#include "engine/Director.h"
#include "engine/RunOptions.h"

int main(int argc, char** argv) {
    std::shared_ptr<engine::SampleScene> scene;
    engine::AppSpec spec;
    spec.program = "engine-sample";
    spec.title = "Engine sample";
    spec.designSize = engine::SampleScene::kDesignSize;
    spec.makeScene = [&scene](const engine::RunOptions&) {
        scene = engine::SampleScene::create();
        return scene;
    };
    // The marker's place at exit tells end-to-end tests that scripted touches arrived.
    spec.atExit = [&scene](const engine::RunOptions& options, engine::Director&) {
        if (options.stats && scene) {
            engine::Vec2 p = scene->markerPosition();
            std::cout << "marker " << p.x << " " << p.y << std::endl;
        }
        scene.reset();  // the scene goes while its director still exists
    };
    return engine::runApp(argc, argv, spec);
}
