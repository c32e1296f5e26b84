// Video streams of a PipeWire remote (the one the desktop portal hands out, or the user's
// own daemon), received in shared memory: each stream keeps only its newest frame, stamped
// with the time it was made, and a grab composes the frames that reach into its area into a
// bitmap block, each at its monitor's place. The streams run on PipeWire's own thread; a
// grab never waits for it, except where it asks for frames made after a point in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::pipewire {

using Clock = std::chrono::steady_clock;

// The frame rate asked of producers: the live view shows at most two pictures a second, and
// the hotkey's grab waits for a frame made after the window's hiding, which at this rate
// comes within about a tenth of a second. A desktop may send fewer (it sends frames when the
// screen changes), never more.
constexpr int kMaxFramesPerSecond = 10;

// A monitor's stream: the PipeWire node, where the monitor lies on the desktop and its size
// in pixels (0 when not known).
struct StreamPlace {
    uint32_t nodeId = 0;
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0;
};

struct StreamStatus {
    StreamPlace place;
    int32_t width = 0, height = 0; // the newest frame's size; 0 before the first frame
    uint32_t pixelFormat = 0;      // its format (pixel_formats.h)
    Clock::time_point stamp;       // when it was made (the producer's stamp), else arrived
    bool ended = false;            // the stream stopped (monitor gone, permission revoked)
};

class StreamConsumer {
public:
    // Connects to the remote of `fd` (taken over: closed on every path), or to the user's
    // PipeWire daemon for fd < 0. Null, with `error` set, when it cannot be reached.
    static std::unique_ptr<StreamConsumer> connect(int fd, std::string& error);

    // Stops the streams, disconnects and closes the remote.
    ~StreamConsumer();
    StreamConsumer(const StreamConsumer&) = delete;
    StreamConsumer& operator=(const StreamConsumer&) = delete;

    // Starts receiving a stream. False, with `error` set, when it cannot be set up.
    bool addStream(const StreamPlace& place, std::string& error);

    // Waits until every stream of `streams` (bit i: the i-th stream added) that has not ended
    // holds a frame made after `after`, or until the deadline. True when all do (and at least
    // one of them runs).
    static constexpr uint64_t kAllStreams = ~uint64_t(0);
    bool waitForFrames(Clock::time_point after, Clock::time_point deadline,
                       uint64_t streams = kAllStreams) const;

    std::vector<StreamStatus> status() const;

    // The streams (bit i: the i-th added) whose monitors reach into the desktop's area.
    uint64_t streamsIn(int32_t left, int32_t top, int32_t width, int32_t height) const;

    // Asks the producers of the streams for a new frame now, whether their screens changed
    // or not: each stream is paused (unless it is already) and resumed, which makes a desktop
    // record its monitor afresh (mutter, KWin). Returns the time of the resume: their next frames
    // are made after it. Waits for the pauses at most until the deadline.
    Clock::time_point renewFrames(uint64_t streams, Clock::time_point deadline);

    // Pauses every stream that runs: the producers record nothing for it until renewFrames.
    // Their newest frames stay.
    void pauseAll();

    // True once any stream has ended or the remote has gone.
    bool anyEnded() const;

    // From now on a stream that has sent no frame yet is drawn as a white monitor of its
    // place's size (the user has been told that it sends nothing).
    void showMissingAsWhite();

    // Composes the newest frames into the pixel rows of a bitmap info block whose top-left
    // corner is the desktop point (left, top): black where no monitor is. False when a
    // stream that reaches into the area has ended, or has no frame (unless shown as white).
    bool copyArea(int32_t left, int32_t top, std::span<uint8_t> block) const;

    struct State;

private:
    explicit StreamConsumer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform::pipewire
