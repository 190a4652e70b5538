/*
 * Routes exceptions thrown by callbacks to one process-wide handler, which setCallbackErrorHandler
 * swaps while handing back the old one, so a caller can restore it later. reportCallbackError has
 * to be called from inside a catch block, because it works on the exception being handled.
 */
#include "engine/CallbackGuard.h"

#include <string>

#include "engine/Log.h"

namespace engine {

namespace {

CallbackErrorHandler& installedHandler() {
    static CallbackErrorHandler handler;
    return handler;
}

}  // namespace

CallbackErrorHandler setCallbackErrorHandler(CallbackErrorHandler handler) {
    CallbackErrorHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

bool hasCallbackErrorHandler() { return static_cast<bool>(installedHandler()); }

void reportCallbackError(std::string_view where) {
    // A copy: the handler may replace itself while it runs.
    const CallbackErrorHandler handler = installedHandler();
    // With no handler installed the exception carries on to the caller unchanged.
    if (!handler) throw;
    const std::exception_ptr error = std::current_exception();
    try {
        handler(error, where);
    } catch (const std::exception& e) {
        logError("error handler failed (", std::string(where), " callback): ", e.what());
    } catch (...) {
        logError("error handler failed (", std::string(where), " callback)");
    }
}

}  // namespace engine
