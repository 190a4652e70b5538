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
#include "LogCapture.h"
#include "engine/Log.h"

namespace utils_test {

using LogCapture = test_support::LogCapture;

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
