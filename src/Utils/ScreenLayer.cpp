#include "ScreenLayer.h"

#include <utility>

#include "Logging.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/PushButton.h"
#include "engine/TouchDispatcher.h"

namespace {

// What a screen's layer holds of it: always a weak reference, and a strong one from entering the
// running scene until clean-up. The screen holds its layer, so the strong half must end, or the
// pair would keep each other forever; a layer never shown never takes it, nor does the layer of a
// screen kept for the run, whose owner holds it (and whose layer leaves without clean-up).
struct ScreenKeeper {
    std::weak_ptr<ScreenLayer> weak;
    std::shared_ptr<ScreenLayer> strong;
};

// The layer's event handler: routes the notifications to the hooks. A named type, so that
// ScreenLayer::ofLayer can find the screen behind a layer.
struct ScreenEvents {
    std::shared_ptr<ScreenKeeper> keeper;

    void operator()(engine::NodeEvent event) const {
        std::shared_ptr<ScreenLayer> screen = keeper->weak.lock();
        if (!screen) {
            if (event == engine::NodeEvent::Enter)
                engine::logWarning(
                    "ScreenLayer: a layer entered the scene after its screen was let go; "
                    "keep the screen until its layer is shown");
            return;
        }
        if (event == engine::NodeEvent::Enter) {
            if (!screen->keptForRun()) keeper->strong = screen;
            screen->onPreEnter();
            return;
        }
        screen->onPreExit();
        if (event == engine::NodeEvent::Cleanup) keeper->strong.reset();
        // `screen` may be the last reference: the screen goes when this handler returns.
    }
};

// Added to each delay in performWithDelay: a request of 0.5 s is scheduled for about 0.533 s, and
// one of 0 for about 0.033 s.
constexpr float kOneFrame = 1.f / 30.f;

}  // namespace

ScreenLayer::ScreenLayer() = default;
ScreenLayer::~ScreenLayer() = default;

// In a const method weak_from_this gives a pointer to a const LayoutOwner, so the cast first drops
// const and then goes down to ScreenLayer. The result is empty when no shared_ptr owns the screen,
// which createLayer uses as its test.
std::weak_ptr<ScreenLayer> ScreenLayer::weakSelf() const {
    return std::static_pointer_cast<ScreenLayer>(std::const_pointer_cast<LayoutOwner>(weak_from_this().lock()));
}

engine::Node::Ptr ScreenLayer::createLayer() {
    scheduleIdList.clear();
    const std::shared_ptr<ScreenLayer> self = weakSelf().lock();
    if (!self) {
        engine::logError("ScreenLayer: ", layoutOwnerName(),
                         " must be made with std::make_shared before createLayer; nothing built");
        return nullptr;
    }
    initVarsPre();
    preloadResources();
    initBeforeCreateLayer();

    LayoutBindingContext context;
    layer = loadLayout(layoutName(), &context, self);
    if (!layer) {
        engine::logError("ScreenLayer: ", layoutOwnerName(), " has no layer: layout \"", layoutName(),
                         "\" did not load");
        return nullptr;
    }

    initUI();
    initAfterCreateLayer();

    auto keeper = std::make_shared<ScreenKeeper>();
    keeper->weak = self;
    if (m_heldByLayerFromStart) keeper->strong = self;
    layer->setEventHandler(ScreenEvents{std::move(keeper)});
    return layer;
}

std::shared_ptr<ScreenLayer> ScreenLayer::ofLayer(const engine::Node& node) {
    const auto* events = node.getEventHandler().target<ScreenEvents>();
    return events ? events->keeper->weak.lock() : nullptr;
}

void ScreenLayer::onPreEnter() { onEnter(); }

// Resources go first, so an onExit override must not count on what deleteResources released.
void ScreenLayer::onPreExit() {
    deleteResources();
    onExit();
}

bool ScreenLayer::onTouchBegan(float, float) { return true; }
void ScreenLayer::onTouchMoved(float, float) {}
void ScreenLayer::onTouchEnded(float, float) {}

void ScreenLayer::registTouch(int priority) {
    if (!layer) {
        engine::logWarning("ScreenLayer: ", layoutOwnerName(), " asked for touches before it has a layer; ignored");
        return;
    }
    auto surface = engine::Layer::create();
    surface->setContentSize(layer->getContentSize());
    layer->addChild(surface);
    touchLayer = surface;

    engine::Director* director = engine::Director::current();
    if (!director) {
        engine::logWarning("ScreenLayer: no director, so ", layoutOwnerName(), " gets no touches");
        return;
    }
    const std::weak_ptr<ScreenLayer> weak = weakSelf();
    auto listener = std::make_shared<engine::TouchListener>();
    listener->swallow = true;
    // A whole-screen claim: no wheel turn reaches the screens under it either.
    listener->stopsWheel = true;
    // The listener is not bound to the touch layer's rectangle: a screen hears the whole screen.
    listener->onBegan = [weak](const engine::Touch& t) {
        auto screen = weak.lock();
        return screen && screen->onTouchBegan(t.location.x, t.location.y);
    };
    listener->onMoved = [weak](const engine::Touch& t) {
        if (auto screen = weak.lock()) screen->onTouchMoved(t.location.x, t.location.y);
    };
    listener->onEnded = [weak](const engine::Touch& t) {
        if (auto screen = weak.lock()) screen->onTouchEnded(t.location.x, t.location.y);
    };
    listener->onCancelled = listener->onEnded;
    director->touchDispatcher().addListener(listener, surface, priority);
}

int ScreenLayer::setTouchPriorityOfFields(int priority, std::string_view marker) {
    int count = 0;
    forEachOutlet([&](const std::string& name, const engine::Node::Ptr& node) {
        // The marker may stand anywhere in the name: "tBtn_" matches both "tBtn_ok" and
        // "my_tBtn_ok". An empty marker matches every name.
        if (name.find(marker) == std::string::npos) return;
        if (auto* button = dynamic_cast<engine::PushButton*>(node.get())) {
            button->setTouchPriority(priority);
            ++count;
        }
    });
    return count;
}

bool ScreenLayer::isTouchingInNode(const engine::Node& node, float x, float y) const {
    const engine::Vec2 p = node.convertToNodeSpace({x, y});
    const engine::Size size = node.getContentSize();
    logLine("nodeContentSize.width" + logging_detail::text(size.width),
            "==nodeContentSize.height" + logging_detail::text(size.height), p.x, p.y);
    // The edges count as inside: a node of 100 by 50 contains (100, 50) but not (100.5, 50).
    return p.x >= 0.f && p.x <= size.width && p.y >= 0.f && p.y <= size.height;
}

engine::TimerId ScreenLayer::schedule(std::function<void(float)> fn, float interval, bool paused) {
    engine::Director* director = engine::Director::current();
    if (!director) {
        engine::logWarning("ScreenLayer: no director; timer not started");
        return engine::kNoTimer;
    }
    const engine::TimerId id = director->scheduler().schedule(std::move(fn), interval, paused, weak_from_this());
    scheduleIdList.push_back(id);
    return id;
}

// The id stays in scheduleIdList, so removeSelf passes it to the scheduler again, which ignores
// ids that no longer run.
void ScreenLayer::unschedule(engine::TimerId id) {
    if (engine::Director* director = engine::Director::current()) director->scheduler().unschedule(id);
}

engine::TimerId ScreenLayer::performWithDelay(const DelayRequest& request) {
    engine::Director* director = engine::Director::current();
    if (!director) {
        engine::logWarning("ScreenLayer: no director; delayed call dropped");
        return engine::kNoTimer;
    }
    // A one-shot stops itself; a request without a function only waits.
    const engine::TimerId id = director->scheduler().scheduleOnce(
        [cbs = request.cbs] {
            if (cbs) cbs();
        },
        request.time + kOneFrame, weak_from_this());
    scheduleIdList.push_back(id);
    return id;
}

void ScreenLayer::removeSelf() {
    // Timers are stopped before the layer test, so they end even when no layer was built.
    for (engine::TimerId id : scheduleIdList)
        unschedule(id);
    if (!layer) return;
    // Removing may let the screen go (its layer held it): keep both until this returns.
    const auto self = weak_from_this().lock();
    const engine::Node::Ptr keep = layer;
    keep->removeFromParent(true);
}

void ScreenLayer::setInitalData(std::any value) { initalData = std::move(value); }
