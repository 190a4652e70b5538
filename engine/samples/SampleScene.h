// The engine's sample scene: sprites running every kind of motion, a colour layer, a greeting in
// each language the game ships, a counter, and a marker that jumps to each touch.
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class Label;
class Node;
class Sprite;

class SampleScene : public Scene {
public:
    /// The portrait area the sample is laid out in.
    static constexpr Size kDesignSize{640.f, 1136.f};

    /// Builds the whole sample; it starts moving once it is run.
    static std::shared_ptr<SampleScene> create();

    /// Where the marker is (design coordinates): home until a touch moves it.
    Vec2 markerPosition() const;
    /// Where the marker starts.
    static constexpr Vec2 kMarkerHome{320.f, 90.f};
    /// Touches that began on the scene so far.
    int touchesSeen() const { return m_touches; }

private:
    void build();
    void addGreetings();
    void addMovers();
    void addCounter();
    void addMarker();

    std::shared_ptr<Sprite> m_marker;
    std::shared_ptr<Node> m_counter;  // a digit label, or a text label when no digit strip exists
    int m_touches = 0;
    int m_ticks = 0;
};

}  // namespace engine
