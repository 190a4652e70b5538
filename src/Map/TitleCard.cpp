/*
 * Builds a single placeholder screen out of coloured layers, a title, a note and six moving
 * fruits. All children are added once in build, and after that only actions, timers and the touch
 * listener change anything. Coordinates are in design units, with the texts centred on the design
 * width.
 */
#include "TitleCard.h"

#include <string>

#include "GameScreen.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"

using namespace engine;

// build runs on an object already owned by a shared pointer, because it calls shared_from_this to
// register the touch listener; in the constructor that call would throw.
std::shared_ptr<TitleCard> TitleCard::create(const std::string& language) {
    auto card = std::make_shared<TitleCard>();
    card->build(language);
    return card;
}

void TitleCard::build(const std::string& language) {
    addChild(LayerColor::create(Color4B{140, 205, 240, 255}), -10);  // sky
    auto field = LayerColor::create(Color4B{118, 186, 92, 255}, GameScreen::kDesignSize.width, 430.f);
    addChild(field, -9);
    auto furrow = LayerColor::create(Color4B{150, 112, 72, 255}, GameScreen::kDesignSize.width, 24.f);
    // The strip covers heights 300 to 324, inside the field's 430.
    furrow->setPosition(0.f, 300.f);
    addChild(furrow, -8);

    m_title = Label::create(GameScreen::kTitle, 76.f, "en");
    m_title->setBold(true);
    m_title->setTextColor(Color4B{255, 248, 225, 255});
    m_title->enableOutline(Color4B{120, 70, 30, 255}, 4);
    m_title->setPosition(GameScreen::kDesignSize.width / 2, 820.f);
    addChild(m_title);

    auto note = Label::create("Under construction.\nThis build shows the engine; no stage can be played yet.", 28.f,
                              language.empty() ? "en" : language);
    note->setDimensions(540.f, 0.f);
    note->setTextColor(Color4B{50, 60, 80, 255});
    note->setPosition(GameScreen::kDesignSize.width / 2, 660.f);
    addChild(note);

    // Six fruits bob on the field, each a little out of step with the next.
    for (int i = 0; i < 6; ++i) {
        auto fruit = Sprite::createWithFrameName("fruit_type_" + std::to_string(i + 1) + ".png");
        // The fruits stand 90 apart, at x = 95, 185 and so on up to 545.
        fruit->setPosition(95.f + 90.f * static_cast<float>(i), 200.f);
        addChild(fruit);
        // The rise and the fall cancel out (+26, −26), so repeating them forever never makes a
        // fruit drift.
        auto bob = Sequence::create(EaseInOut::create(MoveBy::create(0.7f, {0.f, 26.f}), 2.f),
                                    EaseInOut::create(MoveBy::create(0.7f, {0.f, -26.f}), 2.f));
        std::weak_ptr<Sprite> weak = fruit;
        // The starts are spread from 0 to 0.6 s in steps of 0.12 s. The weak pointer keeps the
        // waiting callback from holding its own fruit alive.
        fruit->scheduleOnce(
            [weak, bob] {
                if (auto f = weak.lock()) f->runAction(RepeatForever::create(bob));
            },
            0.12f * static_cast<float>(i));
    }

    // A touch makes the title hop: the game hears you, even if it cannot play yet.
    auto listener = std::make_shared<TouchListener>();
    listener->onBegan = [this](const Touch&) {
        // A touch during a hop starts no second one, so two scalings never work on the title at
        // once.
        if (m_title->getNumberOfRunningActions() == 0) {
            m_title->runAction(Sequence::create(EaseOut::create(ScaleTo::create(0.12f, 1.08f), 2.f),
                                                EaseIn::create(ScaleTo::create(0.18f, 1.f), 2.f)));
        }
        return true;
    };
    // With no current director the card still shows but does not react to touches.
    if (Director* d = Director::current()) d->touchDispatcher().addListener(listener, shared_from_this(), 0);
}
