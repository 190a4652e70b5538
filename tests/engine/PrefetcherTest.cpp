// The read-ahead workers: what they load is what the taker gets, and a worker's end frees what SDL
// keeps for its thread (SDL frees that only for threads it started itself).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Prefetcher.h"

namespace {

std::atomic<int> g_freed{0};

TEST(PrefetcherTest, AWorkersEndFreesWhatSdlKeepsForItsThread) {
    const SDL_TLSID slot = SDL_TLSCreate();
    ASSERT_NE(slot, 0u);
    g_freed = 0;
    std::atomic<int> onWorkers{0};
    const std::thread::id taker = std::this_thread::get_id();
    {
        engine::Prefetcher<std::string> reader(
            [&](const std::string& name) {
                if (std::this_thread::get_id() != taker) {
                    // What a failed load leaves behind on the worker: SDL's error message (kept
                    // in SDL's per-thread table) and a value of our own in that table.
                    SDL_SetError("cannot read %s", name.c_str());
                    if (!SDL_TLSGet(slot)) SDL_TLSSet(slot, new int(1), [](void* p) {
                        delete static_cast<int*>(p);
                        ++g_freed;
                    });
                    ++onWorkers;
                }
                return "read " + name;
            },
            {}, 1);
        reader.request("a.png");
        reader.request("b.png");
        for (int i = 0; i < 2000 && onWorkers < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(onWorkers, 2) << "the worker read both ahead";
        EXPECT_EQ(reader.take("a.png"), "read a.png");
        EXPECT_EQ(reader.take("b.png"), "read b.png");
        EXPECT_EQ(g_freed, 0) << "the worker still runs";
    }
    // Under the leak checker SDL's own error buffer left behind would be reported too.
    EXPECT_EQ(g_freed, 1) << "the one worker freed its thread's table as it stopped";
}

TEST(PrefetcherTest, ThingsNeverTakenAreDiscardedAtTheEnd) {
    std::atomic<int> discarded{0};
    std::atomic<int> loaded{0};
    {
        engine::Prefetcher<int> reader(
            [&](const std::string&) {
                ++loaded;
                return 7;
            },
            [&](int& v) { discarded += v; }, 2);
        for (const char* name : {"a", "b", "c"})
            reader.request(name);
        for (int i = 0; i < 2000 && loaded < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(loaded, 3);
        EXPECT_EQ(reader.take("b"), 7);
    }
    EXPECT_EQ(discarded, 14) << "a and c, never taken";
}

}  // namespace
