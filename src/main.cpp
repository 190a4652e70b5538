// plovenda: the game. Until the title screen and the stages exist it shows a title card.
#include "TitleScene.h"
#include "engine/RunOptions.h"

int main(int argc, char** argv) {
    engine::AppSpec spec;
    spec.program = "plovenda";
    spec.title = "Plovenda Farm";
    spec.makeScene = [](const engine::RunOptions& options) { return engine::TitleScene::create(options.lang); };
    return engine::runApp(argc, argv, spec);
}
