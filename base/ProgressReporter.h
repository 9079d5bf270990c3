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
    // Called now and then inside a long step, so that a watcher can keep a
    // window alive or stop the work by throwing.
    virtual void stillWorking() {}
};

// A stage that is closed on every path, also when its work fails.
class ProgressStage {
  public:
    ProgressStage(ProgressReporter& progress, int steps) : progress_(progress) {
        progress_.beginStage(steps);
    }
    ~ProgressStage() { progress_.endStage(); }
    ProgressStage(const ProgressStage&) = delete;
    ProgressStage& operator=(const ProgressStage&) = delete;

  private:
    ProgressReporter& progress_;
};

} // namespace wtarvel
