/*
 * Turns an error into a framed banner with the call stack and logs it line by line. Both
 * onScriptError overloads end in printBanner; the one for exceptions first reduces the exception
 * to text with scriptErrorMessage. printBanner takes the stack from currentCallStack and has
 * scriptErrorBanner lay out the lines, which does no output itself.
 */
#include "ScriptError.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace {

// glibc gives "binary(mangled+0x1f) [0xaddr]"; show the readable name where there is one.
std::string readableFrame(const char* symbol) {
    std::string s(symbol);
    const size_t open = s.find('(');
    // The search starts at the bracket, so a plus sign in the binary's path is not taken for the
    // offset. "game(_Z3foov+0x1f)" becomes "game(foo()+0x1f)", while "game(+0x1f)" has no name and
    // is returned as it is.
    const size_t plus = s.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
    const std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                std::free);
    // Names that are not mangled, such as main, fail here and keep the raw text.
    if (status != 0 || !name) return s;
    return s.substr(0, open + 1) + name.get() + s.substr(plus);
}

void printBanner(std::string_view message, int skip) {
    // The handler is called from a catch block: the stack shows where the error was caught (the
    // callback boundary and what led to it).
    const std::vector<std::string> stack = currentCallStack(skip + 1);
    for (const std::string& line : scriptErrorBanner(message, stack, engine::FileSystem::writableDir()))
        engine::logLine(engine::LogLevel::Info, line);
    // This is not a template, so the branch is still compiled when the switch is off and must stay
    // valid code.
    if constexpr (kScriptErrorLogSwitch) {
        std::ofstream out(engine::FileSystem::inWritableDir("ERRLog.txt"), std::ios::app | std::ios::binary);
        const std::time_t now = std::time(nullptr);
        char when[64] = {};
        std::strftime(when, sizeof when, "%c", std::localtime(&now));
        out << when << "\r\n" << message << "\r\n";
        for (const std::string& frame : stack)
            out << frame << "\r\n";
        out << "\r\n\r\n";
    }
}

}  // namespace

std::vector<std::string> currentCallStack(int skip) {
    void* frames[64];
    // The limit of 64 includes the skipped frames; a deeper stack loses its outermost ones.
    const int n = backtrace(frames, 64);
    // The array and its strings are one allocation, so freeing the array is enough and the strings
    // must not be freed singly.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    std::vector<std::string> out;
    // Frame 0 is this function itself.
    for (int i = 1 + (skip > 0 ? skip : 0); i < n; ++i)
        out.push_back(symbols ? readableFrame(symbols.get()[i]) : std::string("?"));
    return out;
}

std::string scriptErrorMessage(std::exception_ptr error) {
    if (!error) return "nil";
    // An exception_ptr cannot be looked into directly, so the error is thrown again and sorted by
    // type. The text is copied into the result before the exception can go.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s ? s : "nil";
    } catch (...) {
        return "unknown error";
    }
}

std::vector<std::string> scriptErrorBanner(std::string_view message, const std::vector<std::string>& stack,
                                           std::string_view docPath) {
    std::vector<std::string> lines;
    lines.emplace_back(kScriptErrorRule);
    // The banner's own line feed leaves an empty line under the message.
    lines.push_back("PLOVENDA ERROR: " + std::string(message));
    lines.emplace_back();
    lines.emplace_back("stack traceback:");
    for (const std::string& frame : stack)
        lines.push_back("\t" + frame);
    lines.emplace_back(kScriptErrorRule);
    lines.push_back("writable folder: " + std::string(docPath));
    return lines;
}

// The 1 leaves out this function. printBanner adds one for itself, so currentCallStack(2) starts
// at frame 3, the caller, as long as none of these calls is inlined.
void onScriptError(std::string_view message) { printBanner(message, 1); }

void onScriptError(std::exception_ptr error) { printBanner(scriptErrorMessage(error), 1); }
