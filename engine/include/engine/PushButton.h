// A push button: a background per state (nine-slice, sprite or any node), a title per state drawn
// by any label kind (TrueType, digit strip, bitmap font), an enabled flag, its own touch priority
// and control events that pass the sender.
//
// Touch: while running, the button has its own listener in the director's TouchDispatcher at its
// priority (0 by default; dialogs set theirs one step below their own layer, e.g. -11 over -10).
// A touch claims the button when it begins inside the button's content rectangle (world → node)
// and the button is enabled and visible together with every ancestor. It then reports touch down,
// drag inside/outside (and enter/exit when it crosses the rim), and on lifting touch up inside or
// touch up outside; a touch the dispatcher cancels reports cancel. A disabled button shows its
// disabled look and takes no touch; disabling it mid-touch ends that touch quietly.
//
// Inside a ScrollView the button does not swallow its touches, so the scroll view behind it can
// claim them too (see ScrollView.h for the whole arrangement); it also ignores touches that begin
// outside the scroll view's visible window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace engine {

/// Button events; values are bits so a handler can listen to several at once.
enum class ControlEvent : uint32_t {
    None = 0,
    TouchDown = 1u << 0,
    DragInside = 1u << 1,
    DragOutside = 1u << 2,
    DragEnter = 1u << 3,
    DragExit = 1u << 4,
    TouchUpInside = 1u << 5,
    TouchUpOutside = 1u << 6,
    TouchCancel = 1u << 7,
    AllEvents = 0xFFu,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasEvent(ControlEvent mask, ControlEvent e) {
    return (static_cast<uint32_t>(mask) & static_cast<uint32_t>(e)) != 0;
}
/// An event by the name layouts use ("touchDown", "dragInside", "dragOutside", "dragEnter",
/// "dragExit", "touchUpInside", "touchUpOutside", "touchCancel") or its number; None when unknown.
ControlEvent controlEventFromName(const std::string& name);
/// The layout name of a single event ("" for None or a mix).
const char* controlEventName(ControlEvent e);

class ScrollView;

class PushButton : public Node {
public:
    using Ptr = std::shared_ptr<PushButton>;
    using Handler = std::function<void(PushButton* sender, ControlEvent event)>;
    using HandlerId = uint64_t;

    enum class State { Normal, Highlighted, Disabled };

    /// The priority a button has until setTouchPriority.
    static constexpr int kDefaultTouchPriority = 0;
    /// How much darker a pressed button's background gets when it has no highlighted one.
    static constexpr uint8_t kPressedShade = 190;

    PushButton();
    ~PushButton() override;

    /// An empty button (no background, no title).
    static Ptr create();
    /// A button with a title label and a normal background (either may be null).
    static Ptr create(Node::Ptr title, Node::Ptr background);
    /// A button whose normal (and, when named, disabled) backgrounds are nine-slice sprites of frames.
    static Ptr createWithFrames(const std::string& normalFrame, const std::string& disabledFrame = "");

    // --- look ---------------------------------------------------------------------------------
    /// The background shown in a state (null removes it). States without one show the normal one.
    void setBackgroundForState(Node::Ptr background, State state);
    /// A nine-slice sprite of a frame as the background of a state.
    void setBackgroundFrameForState(const std::string& frameName, State state);
    Node::Ptr getBackgroundForState(State state) const;
    /// The label that shows a state's title (any label kind; null removes it). States without
    /// their own label show their title in the normal one.
    void setTitleLabelForState(Node::Ptr label, State state);
    Node::Ptr getTitleLabelForState(State state) const;
    /// The title text of a state; a state without its own text shows the normal one.
    void setTitleForState(const std::string& text, State state);
    /// The title text of a state (falls back to the normal one, as shown).
    std::string getTitleForState(State state) const;
    /// A fixed size for the button; (0, 0) goes back to the normal background's size.
    void setPreferredSize(Size size);
    Size getPreferredSize() const { return m_preferredSize; }
    /// Whether a pressed button without a highlighted background darkens its normal one.
    void setShadeOnPress(bool on) { m_shadeOnPress = on; }

    // --- state --------------------------------------------------------------------------------
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    /// True while a touch that began on the button is over it.
    bool isHighlighted() const { return m_highlighted; }
    /// The state whose look shows now.
    State getState() const;

    // --- touch --------------------------------------------------------------------------------
    /// Changes the touch priority (lower is served first); applies at once when running.
    void setTouchPriority(int priority);
    int getTouchPriority() const { return m_priority; }
    /// Whether a claimed touch stops the search (true, except inside a scroll view).
    bool isSwallowingTouches() const { return m_listener && m_listener->swallow; }
    /// True when a world point lies in the button's content rectangle.
    bool hitTest(Vec2 world) const;
    /// True while the button follows a touch.
    bool isTracking() const { return m_tracking; }
    /// Ends the touch being followed with a cancel event (a scroll view does it when the touch
    /// turns into a drag); the rest of that touch is ignored.
    void cancelTracking();

    // --- events -------------------------------------------------------------------------------
    /// Calls `handler` with (this, event) for each event in `events`; an id for removal.
    HandlerId addHandler(ControlEvent events, Handler handler);
    void removeHandler(HandlerId id);
    /// Removes every handler that listens to any of `events`.
    void removeHandlersFor(ControlEvent events);
    /// Calls the handlers of one event now (what a touch would do).
    void sendEvent(ControlEvent event);

    void onEnter() override;
    void onExit() override;
    /// Same as setPreferredSize: what layouts set as "size".
    void setContentSize(Size s) override;

private:
    struct HandlerEntry {
        HandlerId id;
        ControlEvent events;
        Handler fn;
    };

    bool touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);
    void touchCancelled(const Touch& t);
    /// Shows the current state's background and title and lays them out.
    void refreshLook();
    void setHighlighted(bool on);
    bool visibleUpTheTree() const;
    ScrollView* enclosingScrollView() const;

    Node::Ptr m_backgrounds[3];
    Node::Ptr m_titleLabels[3];
    std::string m_titles[3];
    bool m_hasTitle[3] = {false, false, false};
    Size m_preferredSize;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_shadeOnPress = true;
    Color3B m_shadedSavedColor = Color3B::white();
    Node* m_shadedNode = nullptr;

    int m_priority = kDefaultTouchPriority;
    TouchListenerPtr m_listener;
    bool m_tracking = false;
    int m_touchId = 0;
    bool m_inside = false;

    std::vector<HandlerEntry> m_handlers;
    HandlerId m_nextHandler = 1;
};

}  // namespace engine
