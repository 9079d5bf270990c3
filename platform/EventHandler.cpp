#include "platform/EventHandler.h"

namespace wtarvel::platform {

namespace {

ErrorReporter& reporter() {
    static ErrorReporter instance;
    return instance;
}

} // namespace

void setErrorReporter(ErrorReporter newReporter) {
    reporter() = std::move(newReporter);
}

void runHandler(const std::function<void()>& handler) {
    if (!reporter()) {
        handler();
        return;
    }
    try {
        handler();
    } catch (...) {
        reporter()(std::current_exception());
    }
}

} // namespace wtarvel::platform
