// Shared by the data-owner tests: a fresh save folder per test, a save layer that counts the
// writes of each file, a settable clock and a capture of the log lines.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FolderSaveStore.h"
#include "SaveCodec.h"
#include "engine/Clock.h"
#include "LogCapture.h"
#include "engine/Log.h"

namespace data_test {

/// The moment every test clock starts at: a Tuesday in November 2023.
inline constexpr int64_t kT0 = 1700000000;

/// The real save files in a folder, with a count of the writes per file.
class CountingSaveStore : public SaveStore {
public:
    explicit CountingSaveStore(std::string folder) : m_files(std::move(folder)) {}

    bool exists(std::string_view baseName) const override { return m_files.exists(baseName); }
    SaveValue load(std::string_view baseName, std::string_view recordName) override {
        return m_files.load(baseName, recordName);
    }
    bool save(std::string_view baseName, std::string_view recordName, const SaveValue& record) override {
        ++m_writes[std::string(baseName)];
        return m_files.save(baseName, recordName, record);
    }
    std::vector<std::string> retryFailedSaves() override { return m_files.retryFailedSaves(); }

    /// Writes of one file since the last reset.
    int writes(std::string_view baseName) const {
        const auto it = m_writes.find(std::string(baseName));
        return it == m_writes.end() ? 0 : it->second;
    }
    /// Writes of all files since the last reset.
    int totalWrites() const {
        int n = 0;
        for (const auto& [name, count] : m_writes)
            n += count;
        return n;
    }
    void resetCounts() { m_writes.clear(); }
    /// The record now in a file (nil when missing or unreadable), read without counting.
    SaveValue onDisk(std::string_view baseName, std::string_view recordName) const {
        return SaveCodec::readFile(m_files.pathOf(baseName), recordName).record;
    }
    /// Puts a record in a file directly, as an earlier run would have left it.
    void put(std::string_view baseName, const SaveValue& record) { m_files.save(baseName, "", record); }
    /// Puts raw bytes in a file (damaged or foreign files).
    void putBytes(std::string_view baseName, const std::string& bytes) const {
        std::ofstream out(m_files.pathOf(baseName), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    /// Puts the plain (unenciphered) form of a record in a file.
    void putPlain(std::string_view baseName, std::string_view recordName, const SaveValue& record) const {
        putBytes(baseName, SaveCodec::serializePlain(record, recordName));
    }
    const FolderSaveStore& files() const { return m_files; }

private:
    mutable FolderSaveStore m_files;
    std::map<std::string, int> m_writes;
};

using LogCapture = test_support::LogCapture;

/// A test with its own empty save folder, a counting save layer over it and a clock set to a fixed
/// moment.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        m_dir = (std::filesystem::temp_directory_path() /
                 ("plovenda-data-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                    .string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_store = std::make_shared<CountingSaveStore>(m_dir);
        m_clock = std::make_shared<engine::FakeClock>(static_cast<double>(kT0));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    int64_t now() const { return m_clock->wallSeconds(); }

    std::string m_dir;
    std::shared_ptr<CountingSaveStore> m_store;
    std::shared_ptr<engine::FakeClock> m_clock;
    LogCapture m_log;
};

}  // namespace data_test
