// What the game shows until its title screen exists: its name, an honest line saying it is under
// construction, and a few fruits bobbing to show it is alive. A touch makes the name hop.
#pragma once

#include <memory>
#include <string>

#include "engine/Label.h"
#include "engine/Node.h"

class TitleCard : public engine::Layer {
public:
    /// The card; `language` picks the font of the note ("en", "fr", ...).
    static std::shared_ptr<TitleCard> create(const std::string& language = "en");

private:
    void build(const std::string& language);

    std::shared_ptr<engine::Label> m_title;
};
