#pragma once

namespace wtarvel {

// Receives progress of long work in stages of a known number of steps. The
// program observes none of it; it exists for callers that want to.
class ProgressReporter {
  public:
    virtual ~ProgressReporter() = default;

    virtual void beginStage(int stepCount) = 0;
    virtual void advance() = 0; // one step of the current stage
    virtual void endStage() = 0;
};

} // namespace wtarvel
