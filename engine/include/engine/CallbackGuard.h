// Where an exception thrown by code inside a callback of the loop (a timer, an action step, a touch
// handler, a key handler) ends up. The engine knows nothing of how a program reports errors: with a
// handler installed it hands the exception over and the loop carries on with the next callback;
// with none, the exception goes on to the loop's caller as before.
#pragma once

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace engine {

/// Receives an exception that escaped a callback, and which kind of callback it was ("timer", ...).
using CallbackErrorHandler = std::function<void(std::exception_ptr error, std::string_view where)>;

/// Installs the handler every callback boundary reports to (empty: none); answers the previous one.
CallbackErrorHandler setCallbackErrorHandler(CallbackErrorHandler handler);
/// True when a handler is installed.
bool hasCallbackErrorHandler();
/// Only inside a catch block: hands the exception being handled to the handler, or rethrows it when
/// none is installed. A handler that throws itself is logged, never passed on.
void reportCallbackError(std::string_view where);

/// Runs fn; true when it returned. When it throws, the exception goes to the handler (false is
/// answered) or, with no handler, on to the caller.
template <class F>
bool guardCallback(std::string_view where, F&& fn) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        reportCallbackError(where);
        return false;
    }
}

}  // namespace engine
