#include "data/IdleReleaseTimer.h"

#include "data/Connection.h"

namespace wtarvel {

IdleReleaseTimer::IdleReleaseTimer(Connection& connection) : connection_(connection) {
    timer_.setSingleShot(true);
    // Never early: a check before the time is up would only start it again.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
    check();
}

void IdleReleaseTimer::check() {
    if (const std::optional<std::chrono::milliseconds> next = connection_.releaseIfIdle())
        timer_.start(*next);
}

} // namespace wtarvel
