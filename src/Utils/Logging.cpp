/*
 * Turns save values, numbers and stack frames into text lines and hands them to the engine's log;
 * small helpers for tables, files, delayed calls and timing sit beside that. The dumps walk a
 * value recursively, and valueText supplies the text of whatever is not a table. GF_dump is
 * GF_dumpTo behind a gate, with the engine log as its output. DEBUG_MODE is read at each call, so
 * a change takes effect from the next dump or trace. The timing functions share one mark, G_time,
 * which osClock moves and getDiffTime measures from.
 */
#include "Logging.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"

bool DEBUG_MODE = false;
std::optional<double> G_time;

namespace {

// Second gates behind DEBUG_MODE, and the gates of the plain log lines; fixed for the run.
constexpr bool kLogSwitch = true;
constexpr bool kDumpSwitch = true;
constexpr bool kTraceSwitch = true;
constexpr bool kNetLogSwitch = true;

// Needs the round brackets: with braces, 40 and '-' would be taken as two characters instead of a
// count and a fill.
const std::string kDashes(40, '-');

bool dumpsOn() { return DEBUG_MODE && kDumpSwitch; }

std::string keyText(const SaveKey& key) { return logging_detail::valueText(key.toValue()); }

// The limit applies to tables alone, and the callers start at level 1. With depth 1 the outer
// table opens and its plain values print, while a table inside it is at level 2 and shows as *MAX
// NESTING*. With depth 0 the outer table itself is cut.
void dumpValue(const std::function<void(const std::string&)>& printLine, const SaveValue& value,
               const std::string& name, const std::string& indent, int level, int depth) {
    const SaveTable* table = value.table();
    if (!table) {
        printLine(indent + name + " = " + logging_detail::valueText(value));
        return;
    }
    // Records are plain values, so no table is ever met twice in one walk: there is no "*REF*" case.
    if (level > depth) {
        printLine(indent + name + " = *MAX NESTING*");
        return;
    }
    printLine(indent + name + " = {");
    for (const auto& [key, child] : *table)
        dumpValue(printLine, child, keyText(key), indent + "    ", level + 1, depth);
    printLine(indent + "}");
}

void dumpValuePr(const SaveValue& value, const SaveKey* key, const std::string& name, const std::string& indent,
                 int level, int depth) {
    using logging_detail::printLine;
    // Entries under a number key print without the key, by position. The outermost value has a
    // null key, so it prints with its name.
    const bool numberKey = key && key->isNumber();
    const SaveTable* table = value.table();
    if (!table) {
        const std::string text = logging_detail::valueText(value);
        if (numberKey)
            printLine(indent + " " + text + ",");
        else
            printLine(indent + name + " = " + (value.isNumber() ? text : "\"" + text + "\"") + ",");
        return;
    }
    if (level > depth) {
        printLine(indent + name + " = *MAX NESTING*");
        return;
    }
    printLine(numberKey ? indent + " {" : indent + name + " = {");
    for (const auto& [childKey, child] : *table)
        dumpValuePr(child, &childKey, keyText(childKey), indent + "    ", level + 1, depth);
    printLine(indent + " },");
}

std::string demangledFrame(const char* symbol) {
    // glibc gives "binary(mangled+0x1f) [0xaddr]"; show the readable name where there is one.
    std::string s(symbol);
    // The search for '+' starts at the bracket, so a plus in the binary's path, as in
    // "c++/game(_Z3foov+0x1f)", is not mistaken for the offset.
    const size_t open = s.find('('), plus = s.find('+', open == std::string::npos ? 0 : open);
    // A frame with no symbol name, such as "game(+0x1f)", has nothing between bracket and plus and
    // stays as it is.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
    const std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    // The demangler allocates its result with malloc, so it must go back through free, not delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    // Names that are not mangled C++, such as main, fail here and keep the original text.
    if (status != 0 || !name) return s;
    return s.substr(0, open + 1) + name.get() + s.substr(plus);
}

}  // namespace

namespace logging_detail {

std::string numberText(double value) {
    char buf[64];
    // to_chars writes no terminating zero, so the string is built up to result.ptr. It ignores the
    // locale, and 14 digits hide rounding noise: 0.1 + 0.2 prints as 0.3.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 14);
    return std::string(buf, result.ptr);
}

std::string valueText(const SaveValue& value) {
    switch (value.kind()) {
        case SaveValue::Kind::Nil:
            return "nil";
        case SaveValue::Kind::Boolean:
            return value.boolOr(false) ? "true" : "false";
        case SaveValue::Kind::Number:
            return numberText(value.numberOr(0));
        case SaveValue::Kind::String:
            return value.stringOr("");
        case SaveValue::Kind::Table:
            return "table";
    }
    return "?";
}

void printLine(const std::string& line) { engine::logLine(engine::LogLevel::Info, line); }

bool logSwitchOn() { return kLogSwitch; }
bool netLogSwitchOn() { return kNetLogSwitch; }

// Goes over the format once and does not rescan inserted text, so a value containing "{}" stays as
// written. Spare placeholders stay too: "{}/{}" with the single value 3 gives "3/{}". Surplus
// values are dropped.
std::string substitute(std::string_view format, const std::string* args, size_t count) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{' && i + 1 < format.size() && format[i + 1] == '}' && next < count) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace logging_detail

void GF_dump(const SaveValue& value, std::string_view name, int depth) {
    if (!dumpsOn()) return;
    GF_dumpTo(logging_detail::printLine, value, name, depth);
}

void GF_dumpTo(const std::function<void(const std::string&)>& out, const SaveValue& value, std::string_view name,
               int depth) {
    dumpValue(out, value, std::string(name), "- ", 1, depth);
}

void GF_dumpPr(const SaveValue& value, std::string_view name, int depth) {
    if (!dumpsOn()) return;
    dumpValuePr(value, nullptr, std::string(name), "- ", 1, depth);
}

void GF_ddump(const SaveValue& value, std::string_view name, int depth) {
    if (!kDumpSwitch) return;
    GF_dump(value, name, depth);
}

void GF_trace(std::optional<std::string_view> message) {
    if (!(DEBUG_MODE && kTraceSwitch)) return;
    using logging_detail::printLine;
    printLine(kDashes);
    if (message) printLine("traceback for msg : " + std::string(*message));
    printLine("stack traceback:");
    void* frames[64];
    // Stacks deeper than 64 frames are cut at the outer end.
    const int n = backtrace(frames, 64);
    // The names come in one malloc block together with their pointer array, so a single free
    // releases them all. When that allocation fails the pointer is null and each frame prints as
    // "?".
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    // Frame 0 is this function itself.
    for (int i = 1; i < n; ++i)
        printLine("\t" + (symbols ? demangledFrame(symbols.get()[i]) : std::string("?")));
    printLine(kDashes);
}

SaveValue clone(const SaveValue& value) { return value; }

SaveValue GF_simpleCopy(const SaveValue& value) { return value.isTable() ? value : SaveValue(); }

SaveValue GF_deepCopy(const SaveValue& value) { return GF_simpleCopy(value); }

void GF_clearTable(SaveValue& table) {
    if (SaveTable* t = table.table()) t->clear();
}

void GF_clearTable(SaveTable& table) { table.clear(); }

size_t GF_getTableLength(const SaveValue& table) {
    const SaveTable* t = table.table();
    return t ? t->size() : 0;
}

size_t GF_getTableLength(const SaveTable& table) { return table.size(); }

bool GF_file_exists(const std::string& path) {
    // Asked, not opened: opening a FIFO standing in a file's place would wait for ever.
    return engine::FileSystem::exists(path) && ::access(path.c_str(), R_OK) == 0;
}

void GF_copyFile(const std::string& source, const std::string& destination) {
    // The whole source is in memory before the destination is touched, so a failed read leaves the
    // destination as it was.
    const std::optional<std::string> bytes = engine::FileSystem::readFile(source);
    if (!bytes) throw std::runtime_error("GF_copyFile: cannot read " + source);
    if (!engine::FileSystem::writeFileAtomic(destination, *bytes))
        throw std::runtime_error("GF_copyFile: cannot write " + destination);
}

std::map<std::string, std::shared_ptr<void>>& FV_TEMP_RETAIN() {
    // Built on the first call, so code running during static initialisation can use it already.
    static std::map<std::string, std::shared_ptr<void>> registry;
    return registry;
}

void GF_retainObject(const std::string& key, std::shared_ptr<void> object) {
    // A key already in use drops its earlier object, which is destroyed if nothing else holds it.
    FV_TEMP_RETAIN()[key] = std::move(object);
}

void GF_releaseObject(const std::string& key) { FV_TEMP_RETAIN().erase(key); }

void scheduleOnce(std::function<void()> fn, float delay) {
    engine::Director* director = engine::Director::current();
    if (!director) {
        engine::logWarning("scheduleOnce: no director is running; the call is dropped");
        return;
    }
    director->scheduler().scheduleOnce(std::move(fn), delay);
}

double osClock() {
    G_time = engine::currentClock()->processorSeconds();
    return *G_time;
}

double getDiffTime() {
    // With no mark yet, this call sets one, and later calls measure from it.
    if (!G_time) {
        osClock();
        return 0.0;
    }
    // Reading does not move the mark: with a mark at 2.5, calls at 2.75 and 3.0 give 0.25 and 0.5.
    return engine::currentClock()->processorSeconds() - *G_time;
}

void printClock(std::string_view label) {
    logging_detail::printLine(std::string(label) + "\t" + logging_detail::numberText(getDiffTime()));
}
