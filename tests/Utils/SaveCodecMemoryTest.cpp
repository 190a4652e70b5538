// The save reader's memory is bounded by a small multiple of the file's size: a file of millions of
// tiny entries is refused instead of taking half a gigabyte, and large honest records still read.
// The peak is measured by counting every allocation of this test program.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "SaveCodec.h"
#include "Settings.h"
#include "engine/Xxtea.h"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* trackedAlloc(std::size_t n) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) {
        const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                              static_cast<long long>(malloc_usable_size(p));
        long long peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

void trackedFree(void* p) noexcept {
    if (!p) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = trackedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = trackedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return trackedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return trackedAlloc(n); }
// g++ inlines these into new-expressions and then sees malloc'd memory going to free():
// tests/CMakeLists.txt turns that warning off for this file.
void operator delete(void* p) noexcept { trackedFree(p); }
void operator delete[](void* p) noexcept { trackedFree(p); }
void operator delete(void* p, std::size_t) noexcept { trackedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { trackedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { trackedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { trackedFree(p); }

namespace {

/// The most memory `work` held at once beyond what was held before it.
template <class Work>
long long peakOf(Work&& work) {
    const long long base = g_live.load();
    g_peak.store(base);
    work();
    return g_peak.load() - base;
}

// A record text as big as a save file may be, of the smallest entries the grammar has.
std::string tinyEntries(size_t bytes) {
    std::string text = "{";
    while (text.size() + 3 < bytes)
        text += "1,";
    text += "1}";
    return text;
}

constexpr long long kMiB = 1 << 20;

TEST(SaveCodecMemory, MillionsOfTinyEntriesAreRefusedWithinTheBudget) {
    const std::string text = tinyEntries(Settings::kMaxSaveFileBytes - 8);
    ASSERT_GT(text.size(), size_t{4 * kMiB - 16});
    std::string why;
    SaveValue v;
    const long long peak = peakOf([&] { v = SaveCodec::parse(text, &why); });
    EXPECT_TRUE(v.isNil());
    EXPECT_NE(why.find("more memory"), std::string::npos) << why;
    const long long bound =
        static_cast<long long>(SaveCodec::kReadMemoryFactor * text.size() + SaveCodec::kReadMemorySlack);
    EXPECT_LE(peak, bound + 2 * kMiB) << peak / kMiB << " MiB for a " << text.size() / kMiB << " MiB text";
}

TEST(SaveCodecMemory, AWholeHostileFileReadsInASmallMultipleOfItsSize) {
    // The file's bytes, the deciphered text and the values together.
    const std::string file = engine::Xxtea::encrypt(tinyEntries(Settings::kMaxSaveFileBytes - 8), Settings::kSaveFileKey);
    ASSERT_LE(file.size(), Settings::kMaxSaveFileBytes);
    std::string why;
    const long long peak = peakOf([&] { EXPECT_TRUE(SaveCodec::decode(file, "playInfo", Settings::kSaveFileKey, &why).isNil()); });
    EXPECT_LE(peak, 12 * static_cast<long long>(file.size())) << peak / kMiB << " MiB";
}

TEST(SaveCodecMemory, LargeHonestRecordsStillRead) {
    // A thousand long strings, a few thousand small entries: far beyond any real record, within budget.
    SaveTable t;
    for (int i = 0; i < 1000; ++i)
        t.set("note" + std::to_string(i), std::string(3000, 'a' + i % 26));
    SaveTable ids;
    for (int i = 1; i <= 5000; ++i)
        ids.append(i);
    t.set("ids", std::move(ids));
    const SaveValue record(std::move(t));
    const std::string text = SaveCodec::serialize(record);
    std::string why;
    EXPECT_EQ(SaveCodec::parse(text, &why), record) << why;
}

}  // namespace
