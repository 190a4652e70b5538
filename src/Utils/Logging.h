// The game's console lines, value dumps and traces for debugging, small table helpers, a file test,
// coarse processor-time marks for profiling a turn, and Assert.
//
// logLine and the time marks always print; dumps and traces print only with DEBUG_MODE on.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "SaveValue.h"
#include "engine/Log.h"

/// Debug switch: value dumps and traces print only when it is on. Off in every shipped build.
extern bool DEBUG_MODE;

/// What Assert throws: a condition that must hold did not.
class AssertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace logging_detail {
std::string numberText(double value);
std::string valueText(const SaveValue& value);
void printLine(const std::string& line);
bool logSwitchOn();
bool netLogSwitchOn();
std::string substitute(std::string_view format, const std::string* args, size_t count);

template <class T>
std::string text(const T& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return "nil";
    } else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, char>) {
        return std::to_string(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        return numberText(static_cast<double>(v));
    } else if constexpr (std::is_same_v<D, SaveValue>) {
        return valueText(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        std::ostringstream s;
        s << v;
        return s.str();
    }
}
}  // namespace logging_detail

/// Prints its arguments as text on one line, separated by tabs. It is not a formatter: a "%s" in a
/// string prints as "%s". Numbers print with up to 14 significant digits, booleans as true/false.
/// (Never chosen for the engine's own logLine(LogLevel, text), which code with `using namespace engine`
/// also sees.)
template <class... A>
requires(!(std::is_same_v<std::decay_t<A>, engine::LogLevel> || ...)) void logLine(const A&... values) {
    if (!logging_detail::logSwitchOn()) return;
    std::string line;
    bool first = true;
    ((line += (first ? "" : "\t"), line += logging_detail::text(values), first = false), ...);
    logging_detail::printLine(line);
}

/// Prints the network-log tag and the format with each "{}" replaced by the next value's text.
template <class... A>
void netLogLine(std::string_view format, const A&... values) {
    if (!logging_detail::netLogSwitchOn()) return;
    const std::string args[] = {std::string(), logging_detail::text(values)...};
    logging_detail::printLine("[net] " + logging_detail::substitute(format, args + 1, sizeof...(A)));
}

/// Prints a value as a tree ("- name = {" ... "}"), only with DEBUG_MODE on.
void GF_dump(const SaveValue& value, std::string_view name = "<var>", int depth = 99);
/// The lines of GF_dump handed to `out`, always (no debug gate): for tools that print dumps themselves.
void GF_dumpTo(const std::function<void(const std::string&)>& out, const SaveValue& value,
               std::string_view name = "<var>", int depth = 99);
/// Prints a value in a reloadable table form, only with DEBUG_MODE on.
void GF_dumpPr(const SaveValue& value, std::string_view name = "<var>", int depth = 99);
/// GF_dump behind the dump switch.
void GF_ddump(const SaveValue& value, std::string_view name, int depth);
/// Prints a framed call-stack trace, with the message when one is given, only with DEBUG_MODE on.
void GF_trace(std::optional<std::string_view> message = std::nullopt);

/// A deep copy (a record is a plain value, so this is its copy).
SaveValue clone(const SaveValue& value);
/// A recursive copy of a table; nil for anything else.
SaveValue GF_simpleCopy(const SaveValue& value);
/// The same as GF_simpleCopy.
SaveValue GF_deepCopy(const SaveValue& value);
/// Removes every key of a table (nothing for other kinds).
void GF_clearTable(SaveValue& table);
void GF_clearTable(SaveTable& table);
/// The number of key-value pairs of a table, list positions and other keys alike (0 for others).
size_t GF_getTableLength(const SaveValue& table);
size_t GF_getTableLength(const SaveTable& table);

/// Copies of and counts over the game's own containers, under the names the board code uses.
template <class T>
T clone(const T& value) {
    return value;
}
template <class C>
requires requires(C& c) { c.clear(); }
void GF_clearTable(C& container) { container.clear(); }
template <class C>
requires requires(const C& c) {
    { c.size() } -> std::convertible_to<size_t>;
}
size_t GF_getTableLength(const C& container) { return container.size(); }

/// True when `path` is a file that opens for reading (a folder or a missing path is false).
bool GF_file_exists(const std::string& path);
/// Replaces `destination` with the whole of `source`; throws std::runtime_error when the source
/// cannot be read or the destination cannot be written.
void GF_copyFile(const std::string& source, const std::string& destination);

/// The keep-alive registry: key to object. Nothing in the game uses it.
std::map<std::string, std::shared_ptr<void>>& FV_TEMP_RETAIN();
/// Keeps `object` alive under `key`.
void GF_retainObject(const std::string& key, std::shared_ptr<void> object);
/// Lets go of the object under `key`.
void GF_releaseObject(const std::string& key);

/// Calls `fn` once after `delay` seconds on the running director's scheduler; cannot be cancelled.
/// With no director it logs a warning and does nothing.
void scheduleOnce(std::function<void()> fn, float delay);

/// The start of the last measurement in processor seconds; unset until the first one.
extern std::optional<double> G_time;
/// Starts a measurement: G_time becomes the processor time, which is returned.
double osClock();
/// Processor seconds since the last osClock (starting a measurement, and answering 0, when none ran).
double getDiffTime();
/// Prints the label and the seconds since the last osClock, tab-separated; always prints.
void printClock(std::string_view label);

/// Throws AssertError carrying `message` when the condition is false or empty.
template <class C>
void Assert(const C& condition, std::string_view message = "assertion failed!") {
    bool holds;
    if constexpr (std::is_same_v<std::decay_t<C>, SaveValue>)
        holds = condition.isTruthy();
    else
        holds = static_cast<bool>(condition);
    if (!holds) throw AssertError(std::string(message));
}
