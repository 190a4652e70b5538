// Timed touches read from a JSON file, fed to the touch dispatcher as game time passes: how tests,
// bots and demos press on the screen without a window.
//
// Format (design coordinates, y up; times in game seconds, in non-decreasing order):
//   {"events":[{"t":1.0,"type":"down","x":320,"y":500},
//              {"t":1.1,"type":"move","x":330,"y":500},
//              {"t":1.2,"type":"up","x":330,"y":500},
//              {"t":2.0,"type":"tap","x":100,"y":200}]}
// "tap" is a down and, one frame later, an up at the same place. Every move and up needs a down
// before it, and a down (or tap) needs the previous touch to have ended. "wheel" turns the mouse
// wheel by "dy" notches (positive up) at the place: {"t":3.0,"type":"wheel","x":320,"y":500,"dy":-2}.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/TouchDispatcher.h"
#include "engine/Types.h"

namespace engine {

struct TouchScriptEvent {
    enum class Type { Down, Move, Up, Tap, Wheel };
    double t = 0.0;
    Type type = Type::Down;
    Vec2 pos;
    float notches = 0.f;  ///< a wheel turn's notches, positive up
    bool operator==(const TouchScriptEvent&) const = default;
};

class TouchScript {
public:
    /// The touch id scripted touches use (the same as the mouse's).
    static constexpr int kTouchId = 0;
    /// Larger script files are refused (a script is a few KiB; this is thousands of touches).
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

    TouchScript() = default;
    explicit TouchScript(std::vector<TouchScriptEvent> events) : m_events(std::move(events)) {}

    /// Parses JSON text; on failure returns empty and sets `error` to a message naming the problem.
    static std::optional<TouchScript> parse(const std::string& json, std::string& error);
    /// Reads and parses a file; a missing or unreadable file is an error too.
    static std::optional<TouchScript> load(const std::string& path, std::string& error);

    const std::vector<TouchScriptEvent>& events() const { return m_events; }
    /// Time of the last event, or 0 for an empty script.
    double lastTime() const { return m_events.empty() ? 0.0 : m_events.back().t; }
    /// Game time of the next event to feed (0 while a tap waits for its release); negative once
    /// finished.
    double nextTime() const;
    /// True once every event (and the release of a final tap) has been fed.
    bool finished() const { return m_next >= m_events.size() && !m_tapPending; }

    /// Feeds every event due at or before `time` (the game time the coming frame ends at). The up
    /// of a tap comes on the next call, and events after the tap wait behind it.
    void feed(double time, TouchDispatcher& dispatcher);

private:
    std::vector<TouchScriptEvent> m_events;
    size_t m_next = 0;
    bool m_tapPending = false;
    Touch m_touch;
};

}  // namespace engine
