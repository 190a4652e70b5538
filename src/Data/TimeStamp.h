// A stored moment of the wall clock and the time since it: the recovery clock of a prop kind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/Clock.h"

class TimeStamp {
public:
    /// Reads the time from `clock`; `timeStamp` 0 means unset.
    explicit TimeStamp(std::shared_ptr<const engine::Clock> clock, int64_t timeStamp = 0)
        : m_clock(std::move(clock)), m_timeStamp(timeStamp) {}
    virtual ~TimeStamp() = default;

    /// Sets the stored moment to `time`, or to now.
    void setTS(std::optional<int64_t> time = std::nullopt) { m_timeStamp = time ? *time : getCurTime(); }
    /// The stored moment (0 when unset).
    int64_t getTS() const { return m_timeStamp; }
    /// Seconds from the stored moment to `time` (or now); 0 when unset. Negative when the clock
    /// reads before the stored moment; callers decide what that means.
    int64_t diffTime(std::optional<int64_t> time = std::nullopt) const {
        if (m_timeStamp == 0) return 0;
        return (time ? *time : getCurTime()) - m_timeStamp;
    }
    /// Now, in whole seconds since the epoch.
    int64_t getCurTime() const { return m_clock->wallSeconds(); }

protected:
    std::shared_ptr<const engine::Clock> m_clock;
    int64_t m_timeStamp;
};
