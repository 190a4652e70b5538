// The game's timer service over the engine scheduler: one-shot delays (the board, pieces, effects
// and stage scene pace everything with them) and repeating timers (the idle hint, the pig).
//
// It holds no timers of its own: every timer lives in the engine scheduler until it stops, so
// removing a screen does not stop timers started here. A timer id is the only handle.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/Scheduler.h"

class Schedulers {
public:
    /// A module over the given scheduler (null: every operation does nothing and answers kNoTimer).
    explicit Schedulers(engine::Scheduler* scheduler = nullptr) : m_scheduler(scheduler) {}

    /// The engine scheduler underneath (the same object as the start-up's `scheduler`).
    engine::Scheduler* scheduler() const { return m_scheduler; }

    /// Calls fn every frame until stopped; started paused when `paused` is true.
    engine::TimerId enterFrame(std::function<void(float)> fn, bool paused = false) const;
    /// Calls fn every `interval` seconds until stopped; started paused when `paused` is true.
    engine::TimerId schedule(std::function<void(float)> fn, float interval, bool paused = false) const;
    /// Stops a timer (an id that no longer runs is passed on and ignored by the engine).
    void unschedule(engine::TimerId id) const;
    /// The same as unschedule.
    void remove(engine::TimerId id) const { unschedule(id); }

    /// One call of fn after `delay` seconds (0: on a coming frame, never at once); unschedule with
    /// the id cancels it. An empty fn fires and stops without a call.
    engine::TimerId performWithDelay(float delay, std::function<void()> fn) const;

    /// One call of fn(argument) after `delay` seconds.
    template <class F, class A>
    requires std::invocable<F&, A&> engine::TimerId performWithDelay(float delay, F fn, A argument)
    const {
        if (isEmpty(fn)) return performWithDelay(delay, std::function<void()>());
        return performWithDelay(delay, std::function<void()>([fn = std::move(fn), arg = std::move(argument)]() mutable {
                                    std::invoke(fn, arg);
                                }));
    }

    /// One call of fn with the object first and the argument second after `delay` seconds; a member
    /// function is called on the object. The object is held weakly: once it is gone, nothing is called.
    template <class F, class T, class A>
    engine::TimerId performWithDelay(float delay, F fn, const std::shared_ptr<T>& object, A argument) const {
        if (isEmpty(fn)) return performWithDelay(delay, std::function<void()>());
        std::weak_ptr<T> weak = object;
        return performWithDelay(delay,
                                std::function<void()>([fn = std::move(fn), weak, arg = std::move(argument)]() mutable {
                                    const std::shared_ptr<T> target = weak.lock();
                                    if (!target) return;
                                    if constexpr (std::is_invocable_v<F&, T&, A&>) {
                                        std::invoke(fn, *target, arg);
                                    } else {
                                        std::invoke(fn, target, arg);
                                    }
                                }));
    }

private:
    template <class F>
    static bool isEmpty(const F& fn) {
        if constexpr (std::is_constructible_v<bool, const F&>) {
            return !static_cast<bool>(fn);
        } else {
            return false;
        }
    }

    engine::Scheduler* m_scheduler;
};

/// The module over the running director's scheduler; with no director, one that does nothing
/// (logged once).
Schedulers schedulers();
