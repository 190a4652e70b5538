// What the game shows until the real title screen exists: its name, an honest line saying it is
// under construction, and a few fruits bobbing to show the engine is alive.
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class Label;

class TitleScene : public Scene {
public:
    /// The title card; `language` picks the font of the greeting line ("en", "fr", ...).
    static std::shared_ptr<TitleScene> create(const std::string& language = "en");

private:
    void build(const std::string& language);

    std::shared_ptr<Label> m_title;
};

}  // namespace engine
