#pragma once

namespace wtarvel::platform {

// The hourglass while statements or the export run; restored when the
// handler ends, also when an error passes.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace wtarvel::platform
