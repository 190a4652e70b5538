/*
 * Plays recorded touches and wheel turns from a JSON script into a TouchDispatcher. Parsing checks
 * the whole script first, including time order and the pairing of downs and ups, so playback can
 * walk the events with one cursor and no checks. The caller then calls feed with the current time,
 * and nextTime tells it when something is due. All scripted touches share one id, which is why a
 * script can hold one finger at a time.
 */
#include "engine/TouchScript.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/FileSystem.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Names must match exactly: "Down" with a capital is unknown.
std::optional<TouchScriptEvent::Type> typeFromName(const std::string& s) {
    if (s == "down") return TouchScriptEvent::Type::Down;
    if (s == "move") return TouchScriptEvent::Type::Move;
    if (s == "up") return TouchScriptEvent::Type::Up;
    if (s == "tap") return TouchScriptEvent::Type::Tap;
    if (s == "wheel") return TouchScriptEvent::Type::Wheel;
    return std::nullopt;
}

// The index in the messages counts from 0. Numbers written as strings, such as "5", are refused,
// and out is left alone on failure.
bool readNumber(const Json& e, const char* key, double& out, size_t index, std::string& error) {
    auto it = e.find(key);
    if (it == e.end()) {
        error = "event " + std::to_string(index) + ": missing \"" + key + "\"";
        return false;
    }
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
        error = "event " + std::to_string(index) + ": \"" + key + "\" must be a number";
        return false;
    }
    out = it->get<double>();
    return true;
}

}  // namespace

std::optional<TouchScript> TouchScript::parse(const std::string& text, std::string& error) {
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        error = "expected an object with an \"events\" array";
        return std::nullopt;
    }
    std::vector<TouchScriptEvent> events;
    // Follows the finger through the script: down sets it, up clears it, and a tap leaves it clear
    // because it brings its own end.
    bool down = false;
    double lastT = 0.0;
    size_t index = 0;
    for (const Json& e : doc["events"]) {
        if (!e.is_object()) {
            error = "event " + std::to_string(index) + ": not an object";
            return std::nullopt;
        }
        auto typeIt = e.find("type");
        if (typeIt == e.end() || !typeIt->is_string()) {
            error = "event " + std::to_string(index) + ": missing \"type\" (down, move, up, tap or wheel)";
            return std::nullopt;
        }
        auto type = typeFromName(typeIt->get<std::string>());
        if (!type) {
            error = "event " + std::to_string(index) + ": unknown type \"" + typeIt->get<std::string>() +
                    "\" (down, move, up, tap or wheel)";
            return std::nullopt;
        }
        double t = 0, x = 0, y = 0;
        if (!readNumber(e, "t", t, index, error) || !readNumber(e, "x", x, index, error) ||
            !readNumber(e, "y", y, index, error)) {
            return std::nullopt;
        }
        if (t < 0) {
            error = "event " + std::to_string(index) + ": negative time";
            return std::nullopt;
        }
        // Equal times are allowed and play in file order. An earlier time is refused because feed
        // stops at the first event that isn't due, so it would hold back those behind it.
        if (t < lastT) {
            std::ostringstream s;
            s << "event " << index << ": time " << t << " comes before the previous event's " << lastT
              << " (events must be in time order)";
            error = s.str();
            return std::nullopt;
        }
        double notches = 0;
        switch (*type) {
            case TouchScriptEvent::Type::Wheel:
                // A wheel turn needs no finger, and comes between touches or during one.
                if (!readNumber(e, "dy", notches, index, error)) return std::nullopt;
                break;
            case TouchScriptEvent::Type::Down:
            case TouchScriptEvent::Type::Tap:
                if (down) {
                    error = "event " + std::to_string(index) + ": a new touch starts before the last one is up";
                    return std::nullopt;
                }
                // True after a down and false after a tap, so down, move, up, tap passes, while
                // down, tap is refused.
                down = *type == TouchScriptEvent::Type::Down;
                break;
            case TouchScriptEvent::Type::Move:
            case TouchScriptEvent::Type::Up:
                if (!down) {
                    error = "event " + std::to_string(index) + ": \"" + typeIt->get<std::string>() +
                            "\" without a touch down";
                    return std::nullopt;
                }
                // A move keeps the finger down and an up lifts it.
                down = *type == TouchScriptEvent::Type::Move;
                break;
        }
        lastT = t;
        events.push_back({t, *type, Vec2{static_cast<float>(x), static_cast<float>(y)}, static_cast<float>(notches)});
        ++index;
    }
    return TouchScript(std::move(events));
}

std::optional<TouchScript> TouchScript::load(const std::string& path, std::string& error) {
    // A regular file of sane size only: a FIFO would block the start, /dev/zero never end.
    const FileRead file = FileSystem::readRegularFile(path, kMaxFileBytes);
    if (!file.ok()) {
        error = "cannot read " + path + (file.why.empty() ? std::string() : ": " + file.why);
        return std::nullopt;
    }
    auto script = parse(file.bytes, error);
    // Puts the path before the parser's message, as parse knows only the text.
    if (!script) error = path + ": " + error;
    return script;
}

// Sends every event due by the given time, so a late call catches up on several at once. The
// exception is a tap, which is spread over two calls.
void TouchScript::feed(double time, TouchDispatcher& dispatcher) {
    // Ends the tap begun by the last call before any new event goes out, whatever the time is.
    // Previous is set to the current location, so the end shows no movement.
    if (m_tapPending) {
        m_tapPending = false;
        m_touch.previous = m_touch.location;
        dispatcher.touchEnded(m_touch);
    }
    while (m_next < m_events.size() && m_events[m_next].t <= time) {
        // The cursor moves on before the event is sent, so an event is not sent twice.
        const TouchScriptEvent& e = m_events[m_next++];
        switch (e.type) {
            case TouchScriptEvent::Type::Down:
            case TouchScriptEvent::Type::Tap:
                m_touch = Touch{kTouchId, e.pos, e.pos, e.pos};
                dispatcher.touchBegan(m_touch);
                if (e.type == TouchScriptEvent::Type::Tap) {
                    m_tapPending = true;
                    // Later events wait even if they are due. With a tap and a down both at 1.0,
                    // the first feed(1.0) begins the tap, and the second ends it and then sends
                    // the down.
                    return;
                }
                break;
            case TouchScriptEvent::Type::Move:
                // Keeps the last position before taking the new one: a move from (10, 10) to (30,
                // 10) reports these as previous and location.
                m_touch.previous = m_touch.location;
                m_touch.location = e.pos;
                dispatcher.touchMoved(m_touch);
                break;
            case TouchScriptEvent::Type::Up:
                m_touch.previous = m_touch.location;
                m_touch.location = e.pos;
                dispatcher.touchEnded(m_touch);
                break;
            case TouchScriptEvent::Type::Wheel:
                // The stored touch isn't changed, so a wheel turn in the middle of a drag leaves
                // the next move's previous position right.
                dispatcher.wheel(e.pos, e.notches);
                break;
        }
    }
}

// A waiting tap end gives 0, which counts as due at once. The value -1 means the script is
// finished, and no event can have it because parse refuses negative times.
double TouchScript::nextTime() const {
    if (m_tapPending) return 0.0;
    return m_next < m_events.size() ? m_events[m_next].t : -1.0;
}

}  // namespace engine
