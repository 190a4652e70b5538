// Log lines of the board model. The model stays free of the engine: the app installs a sink that
// forwards to its log; without one the lines go to stderr. Traces (grid dumps) print only when on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace BoardLog {

enum class Level { Info, Warning, Error };

/// Replaces the output; an empty function restores stderr.
void setSink(std::function<void(Level, const std::string&)> sink);
/// Writes one line.
void line(Level level, const std::string& text);
/// Writes one info line.
inline void info(const std::string& text) { line(Level::Info, text); }
/// Writes one warning line.
inline void warning(const std::string& text) { line(Level::Warning, text); }
/// Writes one error line.
inline void error(const std::string& text) { line(Level::Error, text); }
/// Turns the debug traces on or off (off by default; a trace costs nothing when off).
void setTraceEnabled(bool on);
/// Whether the debug traces print.
bool traceEnabled();

}  // namespace BoardLog

/// Logs a grid one line per row, in order: each value followed by one blank ("1 2 "). With `out`
/// the lines go there instead of the log.
void print2_DArray(const std::vector<std::vector<int>>& grid,
                   const std::function<void(const std::string&)>& out = {});
