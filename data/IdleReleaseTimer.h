#pragma once

#include <QTimer>

namespace wtarvel {

class Connection;

// Releases a connection in disconnected mode once it has been idle for its
// idle release time (Connection::releaseIfIdle), from the event loop of the
// thread that makes it: a window left open holds no server session for
// longer, whatever a server's or pooler's own idle limits. Where no event
// loop runs nothing needs it: the next statement releases a connection idle
// too long itself. It must not outlive the connection.
class IdleReleaseTimer {
  public:
    explicit IdleReleaseTimer(Connection& connection);
    IdleReleaseTimer(const IdleReleaseTimer&) = delete;
    IdleReleaseTimer& operator=(const IdleReleaseTimer&) = delete;

  private:
    void check();

    Connection& connection_;
    QTimer timer_;
};

} // namespace wtarvel
