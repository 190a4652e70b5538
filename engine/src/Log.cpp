/*
 * Sends each log line to the installed sink or, while none is set, to stderr with a level prefix;
 * installing an empty function brings stderr back.
 */
#include "engine/Log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {
std::function<void(LogLevel, const std::string&)>& sink() {
    static std::function<void(LogLevel, const std::string&)> s;
    return s;
}
}  // namespace

void setLogSink(std::function<void(LogLevel, const std::string&)> s) { sink() = std::move(s); }

void logLine(LogLevel level, const std::string& text) {
    if (auto& s = sink()) {
        s(level, text);
        return;
    }
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

}  // namespace engine
