/*
 * Lays out a fixed demo screen and keeps it alive with actions, a timer and a touch listener.
 * create makes the scene, then build adds backdrop, greetings, moving sprites, counter and marker
 * in turn. From then on the sprites run on repeating actions, the timer writes m_ticks to two
 * labels, and touches move m_marker and raise m_touches, which callers can read back.
 */
#include "SampleScene.h"

#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/DigitLabel.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"

namespace engine {

namespace {

struct Greeting {
    const char* lang;
    const char* text;
};

// One short greeting per shipped language, in that language.
const Greeting kGreetings[] = {
    {"en", "Hello!"}, {"zh", "你好！"},    {"fr", "Bonjour !"},   {"it", "Ciao!"},         {"de", "Hallo!"},
    {"es", "¡Hola!"}, {"ru", "Привет!"},   {"ko", "안녕하세요!"}, {"ja", "こんにちは！"},  {"pt", "Olá!"},
    {"nl", "Hoi!"},   {"id", "Halo!"},     {"hi", "नमस्ते!"},       {"ms", "Selamat pagi!"}, {"fil", "Kumusta!"},
    {"th", "สวัสดี!"},  {"vi", "Xin chào!"},
};

}  // namespace

// The scene is built only after make_shared owns it: addMarker calls shared_from_this, which
// throws std::bad_weak_ptr on an object that no shared_ptr holds yet. build therefore cannot move
// into the constructor.
std::shared_ptr<SampleScene> SampleScene::create() {
    auto scene = std::make_shared<SampleScene>();
    scene->build();
    return scene;
}

void SampleScene::build() {
    addChild(LayerColor::create(Color4B{126, 192, 104, 255}), -10);  // meadow
    // The sky is placed at y = 1136 - 620 = 516, so its 620 units end at the top of the design
    // area.
    auto sky = LayerColor::create(Color4B{150, 210, 240, 255}, kDesignSize.width, 620.f);
    sky->setPosition(0.f, kDesignSize.height - 620.f);
    addChild(sky, -9);

    auto title = Label::create("Engine sample", 44.f, "en");
    title->setBold(true);
    title->setTextColor(Color4B{40, 70, 40, 255});
    title->setPosition(kDesignSize.width / 2, kDesignSize.height - 50.f);
    addChild(title);

    addGreetings();
    addMovers();
    addCounter();
    addMarker();
}

void SampleScene::addGreetings() {
    auto panel = LayerColor::create(Color4B{255, 250, 236, 220}, 600.f, 470.f);
    panel->setPosition(20.f, 560.f);
    addChild(panel, -1);
    // Nine rows per column: the 17 greetings fill column 0 and eight places of column 1. A third
    // column would start at x = 660, beyond the 640 wide design area, so this layout holds 18
    // entries at most.
    const int rows = 9;
    int i = 0;
    for (const Greeting& g : kGreetings) {
        const int column = i / rows;
        const int row = i % rows;
        // Counting from 0, entry 10 (nl) gets column 10 / 9 = 1 and row 10 % 9 = 1, so it sits at
        // (360, 950).
        const Vec2 at{60.f + 300.f * static_cast<float>(column), 1000.f - 50.f * static_cast<float>(row)};
        // The code in a Latin font, the greeting in its language's: not every script's font has both.
        auto code = Label::create(g.lang, 22.f, "en");
        code->setAnchorPoint(Vec2{0.f, 0.5f});
        code->setTextColor(Color4B{130, 120, 100, 255});
        code->setPosition(at);
        addChild(code);
        auto label = Label::create(g.text, 30.f, g.lang);
        label->setHorizontalAlignment(TextAlignment::Left);
        label->setAnchorPoint(Vec2{0.f, 0.5f});
        label->setTextColor(Color4B{60, 50, 40, 255});
        label->setPosition(at + Vec2{48.f, 0.f});
        addChild(label);
        ++i;
    }
}

void SampleScene::addMovers() {
    // The position is set before the action runs because MoveBy and BezierBy take the place at
    // their start as their base. The sprite is returned for further changes, such as the spinning
    // button's scale, which RotateBy leaves alone.
    auto add = [this](const char* frame, Vec2 at, const std::shared_ptr<Action>& action) {
        auto s = Sprite::createWithFrameName(frame);
        s->setPosition(at);
        addChild(s);
        s->runAction(action);
        return s;
    };
    // Slides left and right, eased at both ends.
    add("sample_fruit_1.png", {120.f, 470.f},
        RepeatForever::create(Sequence::create(EaseInOut::create(MoveBy::create(1.2f, {400.f, 0.f}), 2.f),
                                               EaseInOut::create(MoveBy::create(1.2f, {-400.f, 0.f}), 2.f))));
    // Breathes.
    add("sample_fruit_2.png", {120.f, 330.f},
        RepeatForever::create(Sequence::create(ScaleTo::create(0.6f, 1.4f), ScaleTo::create(0.6f, 1.f))));
    // Spins.
    add("button.png", {270.f, 330.f}, RepeatForever::create(RotateBy::create(2.f, 360.f)))->setScale(0.5f);
    // Fades out and back, and blushes.
    add("sample_fruit_1.png", {400.f, 330.f},
        RepeatForever::create(Spawn::create(
            Sequence::create(FadeTo::create(0.8f, 60), FadeTo::create(0.8f, 255)),
            Sequence::create(TintTo::create(0.8f, Color3B{255, 140, 140}), TintTo::create(0.8f, Color3B::white())))));
    // Flies a loop on a bezier curve and back.
    add("sample_fruit_2.png", {530.f, 250.f},
        RepeatForever::create(Sequence::create(BezierBy::create(1.5f, {-80.f, 160.f}, {80.f, 160.f}, {0.f, 0.f}),
                                               DelayTime::create(0.3f),
                                               BezierBy::create(1.f, {60.f, -60.f}, {-60.f, -60.f}, {0.f, 0.f}))));
}

void SampleScene::addCounter() {
    auto panel = Sprite::createWithFrameName("panel.png");
    panel->setScale(0.7f);
    panel->setPosition(530.f, 150.f);
    addChild(panel);

    auto text = Label::create("0", 36.f, "en");
    text->setTextColor(Color4B{110, 70, 30, 255});
    text->setPosition(530.f, 175.f);
    addChild(text);
    // The same count from a glyph strip (the test strip: one coloured bar per digit).
    auto digits = DigitLabel::create("0", "fonts/test_digits.png", 20, 28);
    digits->setPosition(530.f, 125.f);
    addChild(digits);
    m_counter = digits;

    // Tenths of a second since the scene began: shows timers tick at the right pace.
    std::weak_ptr<Label> weakText = text;
    // Weak references keep the timer's callback from owning the labels; once a label is gone, lock
    // gives null and it is skipped.
    std::weak_ptr<DigitLabel> weakDigits = digits;
    schedule(
        [this, weakText, weakDigits](float) {
            // Counts calls and ignores the time passed in, so about 2.5 seconds show as 25.
            ++m_ticks;
            const std::string n = std::to_string(m_ticks);
            if (auto t = weakText.lock()) t->setString(n);
            if (auto d = weakDigits.lock()) d->setString(n);
        },
        0.1f);
}

void SampleScene::addMarker() {
    m_marker = Sprite::createWithFrameName("sample_fruit_3.png");
    m_marker->setPosition(kMarkerHome);
    m_marker->setScale(1.f);
    addChild(m_marker, 10);

    auto listener = std::make_shared<TouchListener>();
    // Shared by all three callbacks, so the marker ends where the touch was lifted, not where it
    // began.
    auto follow = [this](const Touch& t) { m_marker->setPosition(t.location); };
    listener->onBegan = [this, follow](const Touch& t) {
        ++m_touches;
        follow(t);
        // A new touch can land during the last one's pop. Dropping that action and resetting the
        // scale makes each pop go from 1 to 1.3 and back in 0.2 seconds.
        m_marker->stopAllActions();
        m_marker->setScale(1.f);
        m_marker->runAction(Sequence::create(ScaleTo::create(0.08f, 1.3f), ScaleTo::create(0.12f, 1.f)));
        return true;
    };
    listener->onMoved = follow;
    listener->onEnded = follow;
    if (Director* d = Director::current()) {
        d->touchDispatcher().addListener(listener, shared_from_this(), 0);
    }
}

// A scene that has not been built has no marker, so the home position stands in for it.
Vec2 SampleScene::markerPosition() const { return m_marker ? m_marker->getPosition() : kMarkerHome; }

}  // namespace engine
