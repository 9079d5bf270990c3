#pragma once

#include <exception>
#include <functional>

namespace wtarvel::platform {

// Where errors that leave an event handler go: the application's error
// display. Handlers never catch their own errors; they run through
// runHandler, which ends the handler and hands the error on, so no error has
// to unwind through the GUI toolkit's own frames.
using ErrorReporter = std::function<void(const std::exception_ptr&)>;
void setErrorReporter(ErrorReporter reporter);

// Runs one event handler. Without a reporter the error passes to the caller.
void runHandler(const std::function<void()>& handler);

} // namespace wtarvel::platform
