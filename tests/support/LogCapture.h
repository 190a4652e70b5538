// Captures the engine's log lines while alive, for tests of any layer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace test_support {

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
    /// The texts alone, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& [level, text] : m_lines)
            out.push_back(text);
        return out;
    }
    /// Lines of one level.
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

}  // namespace test_support
