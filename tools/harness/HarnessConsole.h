// The harness's console versions of the game's print helpers. In the game they go through the
// engine log and the dumps wait for the debug switch; here a developer asked for the output, so they
// always print, plain, one line per print. Log lines go to standard error so that results on
// standard output stay machine-readable; the dump and grid helpers take the output they print to.
#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BoardLog.h"
#include "Logging.h"
#include "SaveValue.h"

namespace harness {

/// Where one console line goes.
using LineSink = std::function<void(const std::string&)>;

namespace detail {
inline LineSink& console() {
    static LineSink sink;
    return sink;
}
}  // namespace detail

/// Replaces where log lines go; an empty function restores standard error.
inline void setConsole(LineSink sink) { detail::console() = std::move(sink); }

/// Writes one line to the console.
inline void consoleLine(const std::string& line) {
    if (detail::console())
        detail::console()(line);
    else
        std::cerr << line << "\n";
}

/// Prints its arguments as text on one line, separated by tabs, always. Not a formatter: "%s"
/// prints as "%s"; numbers print as the game's logLine prints them.
template <class... A>
void logLine(const A&... values) {
    std::string line;
    bool first = true;
    ((line += (first ? "" : "\t"), line += logging_detail::text(values), first = false), ...);
    consoleLine(line);
}

/// The game's tree dump ("- " indent, four blanks more per level, "*MAX NESTING*" past `depth`),
/// always, to `out` (the console when empty).
inline void GF_dump(const SaveValue& value, std::string_view name = "<var>", int depth = 99,
                    const LineSink& out = {}) {
    GF_dumpTo(out ? out : LineSink(consoleLine), value, name, depth);
}

/// One line per row, in order, each value followed by one blank, to `out` (the console when
/// empty). A row ends at its first gap, as a list with a hole does.
inline void print2_DArray(const std::vector<std::vector<std::optional<int>>>& grid, const LineSink& out = {}) {
    std::vector<std::vector<int>> rows;
    for (const auto& row : grid) {
        std::vector<int> values;
        for (const std::optional<int>& v : row) {
            if (!v) break;
            values.push_back(*v);
        }
        rows.push_back(std::move(values));
    }
    ::print2_DArray(rows, out ? out : LineSink(consoleLine));
}

/// The same for a grid without gaps (the board's value grid).
inline void print2_DArray(const std::vector<std::vector<int>>& grid, const LineSink& out = {}) {
    ::print2_DArray(grid, out ? out : LineSink(consoleLine));
}

/// Sends the board model's log lines to the console ("[board warning] text").
inline void routeBoardLog() {
    BoardLog::setSink([](BoardLog::Level level, const std::string& text) {
        const char* tag = level == BoardLog::Level::Error     ? "error"
                          : level == BoardLog::Level::Warning ? "warning"
                                                              : "info";
        logLine(std::string("[board ") + tag + "] " + text);
    });
}

}  // namespace harness
