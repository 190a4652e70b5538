/*
 * Sends each log line to the installed sink or, without one, to stderr, and turns number grids
 * into such lines.
 */
#include "BoardLog.h"

#include <cstdio>

namespace BoardLog {
namespace {
// The static is built on first use, so logging works even from another file's static
// initialisation.
std::function<void(Level, const std::string&)>& sink() {
    static std::function<void(Level, const std::string&)> s;
    return s;
}
bool g_trace = false;
}  // namespace

void setSink(std::function<void(Level, const std::string&)> s) { sink() = std::move(s); }

void line(Level level, const std::string& text) {
    // An empty function tests false, so setSink({}) brings stderr back.
    if (sink()) {
        sink()(level, text);
        return;
    }
    const char* tag = level == Level::Error ? "error" : level == Level::Warning ? "warning" : "info";
    std::fprintf(stderr, "[board %s] %s\n", tag, text.c_str());
}

void setTraceEnabled(bool on) { g_trace = on; }
bool traceEnabled() { return g_trace; }

}  // namespace BoardLog

void print2_DArray(const std::vector<std::vector<int>>& grid, const std::function<void(const std::string&)>& out) {
    for (const std::vector<int>& row : grid) {
        std::string line;
        for (int v : row)
            line += std::to_string(v) + ' ';
        if (out)
            out(line);
        else
            BoardLog::info(line);
    }
}
