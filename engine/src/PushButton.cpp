/*
 * Implements a button that keeps a background, a title label and a title text per state, and turns
 * touches into control events. The look setters store their value and call refreshLook, which
 * works out size, visibility, shading and text from the current state. Entering the scene
 * registers a touch listener whose callbacks drive the touch methods; these update the tracking
 * fields, then the highlight, and then call the matching handlers through sendEvent. Handlers may
 * change the button while an event is being sent, so the order of those steps matters. Layout
 * registration at the end configures buttons from properties.
 */
#include "engine/PushButton.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/BitmapFontLabel.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "LayoutWidgetKinds.h"
#include "engine/NumberPulseLabel.h"
#include "engine/Scale9Sprite.h"
#include "engine/ScrollView.h"

namespace engine {

namespace {
constexpr int index(PushButton::State s) { return static_cast<int>(s); }
// These must equal the indices of State::Normal and State::Highlighted, because the per-state
// arrays are accessed both ways.
constexpr int kNormal = 0, kHighlighted = 1;
constexpr int kBackgroundZ = 0;
constexpr int kTitleZ = 1;

struct EventName {
    ControlEvent event;
    const char* name;
};
constexpr EventName kEventNames[] = {
    {ControlEvent::TouchDown, "touchDown"},         {ControlEvent::DragInside, "dragInside"},
    {ControlEvent::DragOutside, "dragOutside"},     {ControlEvent::DragEnter, "dragEnter"},
    {ControlEvent::DragExit, "dragExit"},           {ControlEvent::TouchUpInside, "touchUpInside"},
    {ControlEvent::TouchUpOutside, "touchUpOutside"}, {ControlEvent::TouchCancel, "touchCancel"},
};

// Gives null when there is no current Director; callers then skip their work with the dispatcher.
TouchDispatcher* dispatcher() {
    Director* d = Director::current();
    return d ? &d->touchDispatcher() : nullptr;
}
}  // namespace

// Accepts a name from the table or a decimal bit mask. The mask may have at most nine digits, so
// the largest, 999999999, still fits in 32 bits, and bits outside AllEvents are dropped. Any other
// text gives None.
ControlEvent controlEventFromName(const std::string& name) {
    for (const auto& e : kEventNames)
        if (name == e.name) return e.event;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 10) {
        const auto bits = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
        return static_cast<ControlEvent>(bits & static_cast<uint32_t>(ControlEvent::AllEvents));
    }
    return ControlEvent::None;
}

// Compares whole values, not single bits, so a mask combining several events gives an empty
// string.
const char* controlEventName(ControlEvent e) {
    for (const auto& n : kEventNames)
        if (n.event == e) return n.name;
    return "";
}

PushButton::PushButton() { setAnchorPoint({0.5f, 0.5f}); }

PushButton::~PushButton() = default;

PushButton::Ptr PushButton::create() { return std::make_shared<PushButton>(); }

// Either node may be null; its slot then stays empty.
PushButton::Ptr PushButton::create(Node::Ptr title, Node::Ptr background) {
    auto b = create();
    if (background) b->setBackgroundForState(std::move(background), State::Normal);
    if (title) b->setTitleLabelForState(std::move(title), State::Normal);
    return b;
}

PushButton::Ptr PushButton::createWithFrames(const std::string& normalFrame, const std::string& disabledFrame) {
    auto b = create();
    b->setBackgroundFrameForState(normalFrame, State::Normal);
    if (!disabledFrame.empty()) b->setBackgroundFrameForState(disabledFrame, State::Disabled);
    return b;
}

// --- look ------------------------------------------------------------------------------------

void PushButton::setBackgroundForState(Node::Ptr background, State state) {
    Node::Ptr& slot = m_backgrounds[index(state)];
    if (slot == background) return;
    // The old background gets its own colour back before it leaves. Otherwise it would stay
    // darkened, and m_shadedNode would go on pointing at a node the button no longer holds.
    if (m_shadedNode && slot.get() == m_shadedNode) {
        m_shadedNode->setColor(m_shadedSavedColor);
        m_shadedNode = nullptr;
    }
    // The parent check covers a background that has meanwhile been moved to another node: it is
    // left where it is.
    if (slot && slot->getParent() == this) removeChild(slot.get(), true);
    slot = std::move(background);
    if (slot) {
        // The new node leaves its former parent before it becomes a child here.
        if (slot->getParent()) slot->removeFromParent(false);
        addChild(slot, kBackgroundZ);
    }
    refreshLook();
}

// The frame becomes a nine-slice sprite, which refreshLook stretches to the button's size.
void PushButton::setBackgroundFrameForState(const std::string& frameName, State state) {
    setBackgroundForState(Scale9Sprite::createWithFrameName(frameName), state);
}

Node::Ptr PushButton::getBackgroundForState(State state) const { return m_backgrounds[index(state)]; }

void PushButton::setTitleLabelForState(Node::Ptr label, State state) {
    Node::Ptr& slot = m_titleLabels[index(state)];
    if (slot == label) return;
    if (slot && slot->getParent() == this) removeChild(slot.get(), true);
    slot = std::move(label);
    if (slot) {
        if (slot->getParent()) slot->removeFromParent(false);
        // A label handed over already holds its text: that becomes the state's title unless one was set.
        const int i = index(state);
        // A label reading "Play" makes "Play" the state's title. If setTitleForState came first,
        // its text wins and refreshLook writes it into the label.
        if (!m_hasTitle[i]) {
            if (auto text = labelText(slot.get())) {
                m_titles[i] = *text;
                m_hasTitle[i] = true;
            }
        }
        addChild(slot, kTitleZ);
    }
    refreshLook();
}

Node::Ptr PushButton::getTitleLabelForState(State state) const { return m_titleLabels[index(state)]; }

// The separate flag lets an empty string count as a title, distinct from no title, which falls
// back to the normal state's text.
void PushButton::setTitleForState(const std::string& text, State state) {
    m_titles[index(state)] = text;
    m_hasTitle[index(state)] = true;
    refreshLook();
}

std::string PushButton::getTitleForState(State state) const {
    const int i = index(state);
    return m_hasTitle[i] ? m_titles[i] : m_titles[kNormal];
}

// A width or height of zero or less brings back automatic sizing in refreshLook.
void PushButton::setPreferredSize(Size size) {
    m_preferredSize = size;
    refreshLook();
}

void PushButton::setContentSize(Size s) {
    // Sizing from outside (layouts) is a preferred size; refreshLook sizes the node itself.
    m_preferredSize = s;
    refreshLook();
}

// Disabled takes precedence over highlighted, so a disabled button does not show as pressed.
PushButton::State PushButton::getState() const {
    if (!m_enabled) return State::Disabled;
    if (m_highlighted) return State::Highlighted;
    return State::Normal;
}

// Derives the whole look anew from the stored fields, so it can be called after any change and
// repeated without effect. A setter that changes a field used here has to call it.
void PushButton::refreshLook() {
    const int s = index(getState());

    // Size: the preferred one, else the normal background's own size, else the title's.
    Size size = m_preferredSize;
    if (size.width <= 0.f || size.height <= 0.f) {
        if (const auto& bg = m_backgrounds[kNormal]) {
            // A nine-slice background is asked for its original size because its content size is
            // overwritten below with the button's. Reading that back would freeze the button at
            // its last size.
            if (auto* nine = dynamic_cast<Scale9Sprite*>(bg.get()))
                size = nine->getOriginalSize();
            else
                size = bg->getContentSize();
        } else if (const auto& title = m_titleLabels[kNormal]) {
            size = title->getContentSize();
        } else {
            size = Size();
        }
    }
    // The base method is called explicitly: the override in this class would store the size as
    // preferred and call refreshLook again.
    Node::setContentSize(size);

    // A state without its own background shows the normal one.
    Node* shownBg = m_backgrounds[s] ? m_backgrounds[s].get() : m_backgrounds[kNormal].get();
    for (const auto& bg : m_backgrounds) {
        if (!bg) continue;
        bg->setVisible(bg.get() == shownBg);
        // Hidden nine-slice backgrounds are resized as well; other kinds of node keep their size
        // and are merely centred.
        if (auto* nine = dynamic_cast<Scale9Sprite*>(bg.get())) nine->setContentSize(size);
        // Centred in the button whatever the background's anchor.
        const Size bs = bg->getContentSize();
        const Vec2 a = bg->getAnchorPoint();
        // The first term centres the box, the second moves to its anchor. In a button 200 wide, a
        // background 100 wide sits at x = 100 with anchor 0.5 and at x = 50 with anchor 0.
        bg->setPosition((size.width - bs.width) * 0.5f + bs.width * a.x, (size.height - bs.height) * 0.5f + bs.height * a.y);
    }

    // A pressed button without its own highlighted background darkens the one it shows.
    const bool shade = m_shadeOnPress && s == kHighlighted && !m_backgrounds[kHighlighted] && shownBg;
    // The saved colour goes back first when shading ends or another background is shown, since
    // there is room for one shaded node and one saved colour.
    if (m_shadedNode && (!shade || m_shadedNode != shownBg)) {
        m_shadedNode->setColor(m_shadedSavedColor);
        m_shadedNode = nullptr;
    }
    // Colour is saved only when nothing is shaded yet. Doing so again while pressed would store
    // the darkened colour as the original and darken further on each refresh.
    if (shade && !m_shadedNode) {
        m_shadedNode = shownBg;
        m_shadedSavedColor = shownBg->getColor();
        auto dim = [](uint8_t c) { return static_cast<uint8_t>((c * kPressedShade + 127) / 255); };
        shownBg->setColor({dim(m_shadedSavedColor.r), dim(m_shadedSavedColor.g), dim(m_shadedSavedColor.b)});
    }

    Node* shownTitle = m_titleLabels[s] ? m_titleLabels[s].get() : m_titleLabels[kNormal].get();
    for (const auto& t : m_titleLabels) {
        if (!t) continue;
        t->setVisible(t.get() == shownTitle);
        // The label's anchor is placed at the centre with no correction, unlike the backgrounds.
        // An anchor of (0, 0.5) therefore makes the title start at the middle.
        t->setPosition(size.width * 0.5f, size.height * 0.5f);
    }
    // The text follows the current state even when the label is the normal one, so a single label
    // can read "Play" when enabled and "Locked" when disabled.
    if (shownTitle) setLabelText(shownTitle, getTitleForState(static_cast<State>(s)));
}

// --- state -----------------------------------------------------------------------------------

void PushButton::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Disabling during a touch ends it without a TouchCancel event, and the later moves and the
    // end of that touch are ignored. The highlight is cleared directly because refreshLook follows
    // anyway.
    if (!enabled && m_tracking) {
        m_tracking = false;
        m_highlighted = false;
    }
    refreshLook();
}

void PushButton::setHighlighted(bool on) {
    if (m_highlighted == on) return;
    m_highlighted = on;
    refreshLook();
}

// A hidden ancestor hides the button too, so touchBegan needs the whole chain and not just the
// button's own flag.
bool PushButton::visibleUpTheTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

ScrollView* PushButton::enclosingScrollView() const {
    for (Node* n = getParent(); n; n = n->getParent())
        if (auto* sv = dynamic_cast<ScrollView*>(n)) return sv;
    return nullptr;
}

// --- touch -----------------------------------------------------------------------------------

bool PushButton::hitTest(Vec2 world) const {
    // The test is made in the button's own coordinates against its content size, with the borders
    // counted as inside.
    const Vec2 p = convertToNodeSpace(world);
    const Size s = getContentSize();
    return p.x >= 0.f && p.y >= 0.f && p.x <= s.width && p.y <= s.height;
}

// The value is kept for the next onEnter, and a listener already registered is updated at once.
void PushButton::setTouchPriority(int priority) {
    m_priority = priority;
    if (m_listener)
        if (auto* d = dispatcher()) d->setPriority(m_listener.get(), priority);
}

void PushButton::onEnter() {
    Node::onEnter();
    auto* d = dispatcher();
    // The dispatcher is given a shared pointer to the button, so a button not owned by one gets no
    // listener and receives no touches.
    auto self = std::dynamic_pointer_cast<PushButton>(weak_from_this().lock());
    if (!d || !self) return;
    if (m_listener) d->removeListener(m_listener.get());
    m_listener = std::make_shared<TouchListener>();
    // A button in a scroll view leaves the touch to the view as well, so a drag can start on it.
    m_listener->swallow = enclosingScrollView() == nullptr;
    // The button owns the listener and the listener owns these callbacks, so a strong capture
    // would form a cycle and keep the button alive for good. Locking in each callback also holds
    // the button until the call returns, which touchMoved needs because it reads m_tracking after
    // handlers have run.
    std::weak_ptr<PushButton> weak = self;
    m_listener->onBegan = [weak](const Touch& t) {
        auto b = weak.lock();
        return b && b->touchBegan(t);
    };
    m_listener->onMoved = [weak](const Touch& t) {
        if (auto b = weak.lock()) b->touchMoved(t);
    };
    m_listener->onEnded = [weak](const Touch& t) {
        if (auto b = weak.lock()) b->touchEnded(t);
    };
    m_listener->onCancelled = [weak](const Touch& t) {
        if (auto b = weak.lock()) b->touchCancelled(t);
    };
    d->addListener(m_listener, self, m_priority);
}

void PushButton::onExit() {
    // The listener is dropped even when no dispatcher is left to remove it from.
    if (m_listener) {
        if (auto* d = dispatcher()) d->removeListener(m_listener.get());
        m_listener.reset();
    }
    // A touch in progress ends without events: the button is leaving the screen.
    m_tracking = false;
    if (m_highlighted) setHighlighted(false);
    Node::onExit();
}

bool PushButton::touchBegan(const Touch& t) {
    // One touch is followed at a time: a second finger is refused while m_tracking is set.
    if (!m_enabled || m_tracking || !isRunning() || !visibleUpTheTree()) return false;
    if (!hitTest(t.location)) return false;
    ScrollView* sv = enclosingScrollView();
    // A button partly scrolled out of view does not react where the scroll view hides it.
    if (sv && !sv->isWorldPointInView(t.location)) return false;
    m_tracking = true;
    m_touchId = t.id;
    m_inside = true;
    // The tracking fields are set and the scroll view knows who holds the touch before the first
    // handler runs, so a handler that disables the button already finds a touch to end.
    if (sv) sv->childClaimedTouch(t.id, std::dynamic_pointer_cast<PushButton>(shared_from_this()));
    setHighlighted(true);
    sendEvent(ControlEvent::TouchDown);
    return true;
}

// Crossing the border sends two events in one move: DragExit then DragOutside on the way out,
// DragEnter then DragInside on the way back. Touches with another id are ignored.
void PushButton::touchMoved(const Touch& t) {
    if (!m_tracking || t.id != m_touchId) return;
    const bool inside = hitTest(t.location);
    const bool was = m_inside;
    m_inside = inside;
    setHighlighted(inside);
    if (inside && !was) sendEvent(ControlEvent::DragEnter);
    if (!inside && was) sendEvent(ControlEvent::DragExit);
    if (!m_tracking) return;  // a handler ended it
    sendEvent(inside ? ControlEvent::DragInside : ControlEvent::DragOutside);
}

void PushButton::touchEnded(const Touch& t) {
    if (!m_tracking || t.id != m_touchId) return;
    // Tracking is cleared before the handlers run, so one that calls cancelTracking or disables
    // the button cannot produce a second closing event.
    m_tracking = false;
    // The final location decides, not m_inside, which holds the result of the last move.
    const bool inside = hitTest(t.location);
    setHighlighted(false);
    sendEvent(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void PushButton::touchCancelled(const Touch& t) {
    if (!m_tracking || t.id != m_touchId) return;
    cancelTracking();
}

// Does nothing without a touch in progress, so repeated calls send TouchCancel once.
void PushButton::cancelTracking() {
    if (!m_tracking) return;
    m_tracking = false;
    setHighlighted(false);
    sendEvent(ControlEvent::TouchCancel);
}

// --- events ----------------------------------------------------------------------------------

PushButton::HandlerId PushButton::addHandler(ControlEvent events, Handler handler) {
    // Ids count up and are not handed out again on removal, so an old id cannot remove a newer
    // handler.
    const HandlerId id = m_nextHandler++;
    m_handlers.push_back({id, events, std::move(handler)});
    return id;
}

void PushButton::removeHandler(HandlerId id) {
    std::erase_if(m_handlers, [id](const HandlerEntry& h) { return h.id == id; });
}

// Any shared bit removes the whole entry: a handler for TouchDown and TouchUpInside together also
// stops getting TouchUpInside when TouchDown is passed.
void PushButton::removeHandlersFor(ControlEvent events) {
    std::erase_if(m_handlers, [events](const HandlerEntry& h) {
        return (static_cast<uint32_t>(h.events) & static_cast<uint32_t>(events)) != 0;
    });
}

void PushButton::sendEvent(ControlEvent event) {
    // Handlers may add or remove handlers, or take the button away: work on a copy, keep it alive.
    auto keep = weak_from_this().lock();
    // Because of the copy, a handler added during an event first fires on the next one.
    const std::vector<HandlerEntry> handlers = m_handlers;
    for (const auto& h : handlers) {
        if (!hasEvent(h.events, event) || !h.fn) continue;
        // One removed by an earlier handler of this event does not fire.
        const bool still = std::any_of(m_handlers.begin(), m_handlers.end(), [&](const HandlerEntry& e) { return e.id == h.id; });
        if (still) h.fn(this, event);
    }
}


// --- layouts ---------------------------------------------------------------------------------

namespace {
// Backgrounds are nine-slice sprites of frames ("normal", "highlighted", "disabled", sharing
// "capInsets"); the title is a TrueType label, or a bitmap-font one when "titleFont" names a .fnt.
bool registerPushButtonKind() {
    return registerLayoutKind(
    "button",
    {[](LayoutProps&) -> Node::Ptr { return PushButton::create(); },
     [](Node& n, LayoutProps& p) {
         auto* b = dynamic_cast<PushButton*>(&n);
         if (!b) return;
         Rect insets;
         if (const nlohmann::json* v = p.raw("capInsets")) {
             bool ok = v->is_array() && v->size() == 4;
             // The loop stops at the first bad element and does not run at all unless the value is
             // an array of four, so no element is read before its type is known.
             for (size_t i = 0; ok && i < 4; ++i) ok = (*v)[i].is_number() && (*v)[i].get<double>() >= 0.0;
             if (!ok) p.fail("capInsets", "expected [x, y, width, height] in the frame's pixels");
             insets = Rect((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>());
         }
         const std::pair<const char*, PushButton::State> states[] = {{"normal", PushButton::State::Normal},
                                                                     {"highlighted", PushButton::State::Highlighted},
                                                                     {"disabled", PushButton::State::Disabled}};
         // States whose key is absent keep the background they had.
         for (const auto& [key, state] : states)
             if (p.has(key)) b->setBackgroundForState(Scale9Sprite::createWithFrameName(p.requiredString(key), insets), state);
         // The other title keys, such as colour, scale and anchor, are read only inside this
         // block, so they have no effect without "title" or "titleFont". With "titleFont" alone
         // the label starts empty.
         if (p.has("title") || p.has("titleFont")) {
             const std::string text = p.string("title", "");
             Node::Ptr label;
             if (p.has("titleFont"))
                 label = BitmapFontLabel::create(text, p.requiredString("titleFont"));
             else
                 label = Label::create(text, p.numberIn("titleFontSize", 24.f, 1.f, 1000.f), p.string("titleLanguage", "en"));
             if (p.has("titleColor")) label->setColor(p.color3("titleColor", Color3B::white()));
             if (p.has("titleScale")) label->setScale(p.number("titleScale", 1.f));
             if (p.has("titleAnchor")) label->setAnchorPoint(p.vec2("titleAnchor", {0.5f, 0.5f}));
             b->setTitleLabelForState(label, PushButton::State::Normal);
         }
         // This stores just a text; the disabled state goes on using the normal label to show it.
         if (p.has("disabledTitle")) b->setTitleForState(p.string("disabledTitle", ""), PushButton::State::Disabled);
         b->setEnabled(p.boolean("enabled", true));
         b->setTouchPriority(p.integer("priority", PushButton::kDefaultTouchPriority));
     },
     [](Node& n, const std::string& frame) {
         if (auto* b = dynamic_cast<PushButton*>(&n)) {
             // The new frame takes over the cap insets of the old normal background, so its
             // borders stretch as before. Without a nine-slice there, default insets are used.
             // Other states are left alone.
             auto* old = dynamic_cast<Scale9Sprite*>(b->getBackgroundForState(PushButton::State::Normal).get());
             b->setBackgroundForState(Scale9Sprite::createWithFrameName(frame, old ? old->getCapInsets() : Rect()),
                                      PushButton::State::Normal);
         }
     }});
}
}  // namespace

void registerPushButtonLayoutKinds() {
    registerPushButtonKind();
}

}  // namespace engine
