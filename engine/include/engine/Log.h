// Engine log lines: one line per call to stderr (and to a test sink when one is installed).
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// Writes one line.
void logLine(LogLevel level, const std::string& text);
/// Replaces the output (null restores stderr); tests use it to read what was logged.
void setLogSink(std::function<void(LogLevel, const std::string&)> sink);

/// Streams its arguments into one line.
template <class... A>
void logInfo(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    logLine(LogLevel::Info, s.str());
}
template <class... A>
void logWarning(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    logLine(LogLevel::Warning, s.str());
}
template <class... A>
void logError(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    logLine(LogLevel::Error, s.str());
}

}  // namespace engine
