// Shared by the Utils tests: a fresh writable folder per test and a capture of the log lines.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace utils_test {

/// Captures every log line while alive.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink(
            [this](engine::LogLevel level, const std::string& text) { m_lines.emplace_back(level, text); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<engine::LogLevel, std::string>>& lines() const { return m_lines; }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& [level, text] : m_lines)
            out.push_back(text);
        return out;
    }
    size_t count(engine::LogLevel level) const {
        size_t n = 0;
        for (const auto& [l, t] : m_lines)
            n += l == level;
        return n;
    }
    /// True when some line contains `part`.
    bool contains(const std::string& part) const {
        for (const auto& [l, t] : m_lines)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    void clear() { m_lines.clear(); }

private:
    std::vector<std::pair<engine::LogLevel, std::string>> m_lines;
};

/// A test with its own empty writable folder, removed afterwards, and its log lines captured.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        m_dir = (std::filesystem::temp_directory_path() /
                 ("plovenda-utils-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                    .string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        engine::FileSystem::setWritableDir(m_dir);
    }
    void TearDown() override {
        engine::FileSystem::setWriteHook(nullptr);
        engine::FileSystem::setWritableDir("");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    /// The full path of a file in the writable folder.
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    LogCapture m_log;
};

}  // namespace utils_test
