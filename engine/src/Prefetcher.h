// Loads things by name on worker threads ahead of need: pictures while a screen is being built,
// sounds while the game starts. The newest request is loaded first (it belongs to what is being
// built now); a thing wanted before a worker took it up is loaded on the spot by whoever wants it.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

template <class Result>
class Prefetcher {
public:
    /// `load` runs on the workers (and on the taker's thread): it must touch nothing shared.
    /// `discard` frees a result nobody took.
    Prefetcher(std::function<Result(const std::string&)> load, std::function<void(Result&)> discard, size_t workers)
        : m_load(std::move(load)), m_discard(std::move(discard)), m_maxWorkers(std::max<size_t>(1, workers)) {}

    /// Waits for what is being loaded; discards everything nobody took.
    ~Prefetcher() {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
        for (auto& [name, slot] : m_slots)
            if (slot->done && m_discard) m_discard(slot->result);
    }
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    /// Queues `name` (nothing when it is queued, loading, or loaded and not taken).
    void request(const std::string& name) {
        {
            std::lock_guard lock(m_mutex);
            if (m_ending || m_slots.count(name)) return;
            m_slots.emplace(name, std::make_shared<Slot>());
            m_queue.push_back(name);
            if (m_workers.size() < m_maxWorkers)
                m_workers.emplace_back([this] {
                    work();
                    // Not a thread SDL started, so SDL does not free what it keeps per thread (the
                    // error message a failed load leaves, its TLS table) when it ends: done here.
                    SDL_TLSCleanup();
                });
        }
        m_wake.notify_one();
    }

    /// True when `name` was requested and not taken yet.
    bool requested(const std::string& name) const {
        std::lock_guard lock(m_mutex);
        return m_slots.count(name) != 0;
    }

    /// The result for `name`: the one loaded ahead (waiting for it while a worker loads it), or
    /// loaded now when it was never requested or no worker has started on it.
    Result take(const std::string& name) {
        std::unique_lock lock(m_mutex);
        auto it = m_slots.find(name);
        if (it == m_slots.end() || !it->second->started) {
            if (it != m_slots.end()) {
                m_slots.erase(it);
                m_queue.erase(std::find(m_queue.begin(), m_queue.end(), name));
            }
            lock.unlock();
            return m_load(name);
        }
        const std::shared_ptr<Slot> slot = it->second;
        m_done.wait(lock, [&] { return slot->done; });
        m_slots.erase(name);
        return std::move(slot->result);
    }

private:
    struct Slot {
        bool started = false;
        bool done = false;
        Result result{};
    };

    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
            if (m_ending) return;
            const std::string name = std::move(m_queue.back());  // newest first
            m_queue.pop_back();
            const std::shared_ptr<Slot> slot = m_slots.at(name);
            slot->started = true;
            lock.unlock();
            Result result = m_load(name);
            lock.lock();
            slot->result = std::move(result);
            slot->done = true;
            m_done.notify_all();
        }
    }

    const std::function<Result(const std::string&)> m_load;
    const std::function<void(Result&)> m_discard;
    const size_t m_maxWorkers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // workers: a request or the end
    std::condition_variable m_done;  // takers: something was loaded
    std::deque<std::string> m_queue;
    std::unordered_map<std::string, std::shared_ptr<Slot>> m_slots;
    std::vector<std::thread> m_workers;
    bool m_ending = false;
};

}  // namespace engine
