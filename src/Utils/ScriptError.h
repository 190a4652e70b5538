// The game's last word on an error: every error that escapes a callback of the loop, or the main
// routine at start-up, is printed here as a framed banner with the call stack, and the game goes on.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

/// The frame of the banner: 40 dashes.
inline constexpr std::string_view kScriptErrorRule = "----------------------------------------";

/// Whether the handler also appends to "ERRLog.txt" in the writable folder. Off: the file is
/// never written.
inline constexpr bool kScriptErrorLogSwitch = false;

/// Prints the banner for an error message: 40 dashes, "PLOVENDA ERROR: <message>" and an empty
/// line, the call stack, 40 dashes, and a line ending with the writable folder.
void onScriptError(std::string_view message);
/// The same for a caught exception (its what(); "unknown error" for anything that is not a
/// std::exception).
void onScriptError(std::exception_ptr error);

/// The text of an error value as the banner shows it.
std::string scriptErrorMessage(std::exception_ptr error);
/// The banner's lines for a message, a call stack (one entry per frame) and the writable folder.
std::vector<std::string> scriptErrorBanner(std::string_view message, const std::vector<std::string>& stack,
                                           std::string_view docPath);
/// The current call stack, innermost first, one readable line per frame (the caller's frame first;
/// `skip` more frames are left out).
std::vector<std::string> currentCallStack(int skip = 0);
