// The soak's bookkeeping, shared by the two refresh benches: refreshes are counted whoever
// asked for them (the fired tick handler or the running timer itself), and figures are
// taken after a warm-up and after each quarter of the run. A refresh that outlasts the
// period leaves the timer due whenever a tick processes pending events, and then the timer
// refreshes in place of the fired ticks; so checkpoints are also taken, and the run ended,
// from the timer's side.
#pragma once

#include "viewer/refresh.h"

#include <chrono>
#include <functional>
#include <string>

namespace bench {

// Figures: what a checkpoint reads. measure() reads them; print(name, fired, timerTicks,
// figures, msPerRefresh) writes one row of the table.
template <class Figures> class SoakCheckpoints {
public:
    using Clock = std::chrono::steady_clock;
    using Measure = std::function<Figures()>;
    using Print = std::function<void(const char*, long, long, const Figures&, double)>;

    SoakCheckpoints(long warmUp, long target, Measure measure, Print print)
        : warmUp_(warmUp), target_(target), measure_(std::move(measure)), print_(std::move(print)) {
    }

    // Call only where every refresh so far has ended: after a fired tick has returned
    // (fired(), then observe()), and when the timer's next tick arrives, before the refresh it
    // asks for (observe(), then timerTick()).
    void fired() { ++fired_; }
    void timerTick() {
        if (!finished_)
            ++timerTicks_;
    }
    void observe() {
        const long total = fired_ + timerTicks_;
        while (!finished_ && total >= threshold(next_)) {
            const auto now = Clock::now();
            if (next_ == 0) {
                before_ = measure_();
                firedBefore_ = fired_;
                ticksBefore_ = timerTicks_;
                print_("warm-up", 0, 0, before_, 0.0);
            } else {
                const double segment = std::chrono::duration<double>(now - segmentStart_).count();
                seconds_ += segment;
                after_ = measure_();
                print_(std::to_string(total - warmUp_).c_str(), fired_ - firedBefore_,
                       timerTicks_ - ticksBefore_, after_,
                       1000.0 * segment / static_cast<double>(total - segmentTotal_));
            }
            segmentTotal_ = total;
            segmentStart_ = Clock::now();
            if (++next_ > 4) {
                finished_ = true;
                firedAfter_ = fired_;
                ticksAfter_ = timerTicks_;
                // The fired tick now in progress returns once the timer no longer comes due.
                pauseRefresh();
            }
        }
    }

    bool finished() const { return finished_; }
    const Figures& before() const { return before_; }
    const Figures& after() const { return after_; }
    // Between the warm-up's checkpoint and the last one.
    long firedTicks() const { return firedAfter_ - firedBefore_; }
    long timerTicks() const { return ticksAfter_ - ticksBefore_; }
    // Time spent refreshing, the checkpoints' own counting left out.
    double seconds() const { return seconds_; }

private:
    long threshold(int checkpoint) const { return warmUp_ + target_ * checkpoint / 4; }

    long warmUp_, target_;
    Measure measure_;
    Print print_;
    long fired_ = 0, timerTicks_ = 0;
    int next_ = 0; // the next checkpoint: 0 the warm-up, 1 ... 4 the quarters
    bool finished_ = false;
    Figures before_, after_;
    long firedBefore_ = 0, ticksBefore_ = 0, firedAfter_ = 0, ticksAfter_ = 0;
    Clock::time_point segmentStart_;
    long segmentTotal_ = 0;
    double seconds_ = 0;
};

} // namespace bench
