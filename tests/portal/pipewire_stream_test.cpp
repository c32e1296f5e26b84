// The PipeWire stream consumer against the real daemon (run under tests/harness/pipewire.sh):
// a source of a known picture (qv_pattern_producer, $QV_PRODUCER) in each format the consumer
// reads, at two sizes (one with rows that need padding); the consumer's grab of it equals
// the picture pixel for pixel, placed on the desktop where its monitor lies, and a stream
// whose producer goes away ends without a crash and gives no picture.
#include "platform/pipewire/stream_consumer.h"

#include "capture/bitmap_info.h"
#include "pattern.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::pipewire;
using namespace std::chrono_literals;

// Generous for a loaded machine: a producer's start, its link, its first frames.
const auto kPatience = std::chrono::seconds(
    std::getenv("QV_PATIENCE_S") ? std::atoi(std::getenv("QV_PATIENCE_S")) : 30);

std::string scratchDir() {
    const char* dir = std::getenv("QV_PW_DIR");
    return dir ? dir : "/tmp";
}

// A producer of the picture, ended by its PID when the object goes.
class Producer {
public:
    Producer(const std::string& name, const char* format, int32_t width, int32_t height,
             int framesPerSecond = 10, bool tellStride = true,
             std::vector<std::string> options = {}) {
        const char* producer = std::getenv("QV_PRODUCER");
        const std::string log = scratchDir() + "/" + name + ".log";
        const char* path = producer ? producer : "qv_pattern_producer";
        if (!tellStride)
            options.push_back("--no-stride");
        std::vector<std::string> words{path};
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {name, format, std::to_string(width), std::to_string(height),
                                   std::to_string(framesPerSecond)});
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // Nothing buffered may reach the child's output twice.
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            execv(path, argv.data());
            _exit(127);
        }
    }
    ~Producer() { stop(); }
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    void stop() {
        resume();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid() const { return pid_; }

    // Stops sending frames until resume() (or the end of the object).
    void pause() {
        if (pid_ > 0 && kill(pid_, SIGSTOP) == 0)
            paused_ = true;
    }
    void resume() {
        if (paused_ && kill(pid_, SIGCONT) == 0)
            paused_ = false;
    }

private:
    pid_t pid_ = -1;
    bool paused_ = false;
};

// The id of the node called `name`, from pw-cli, once it is there.
std::optional<uint32_t> nodeId(const std::string& name) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        FILE* p = popen("pw-cli ls Node 2>/dev/null", "r");
        if (!p)
            return std::nullopt;
        char line[512];
        std::optional<uint32_t> id, found;
        while (std::fgets(line, sizeof line, p)) {
            unsigned value = 0;
            if (std::sscanf(line, " id %u, type PipeWire:Interface:Node", &value) == 1)
                id = value;
            if (std::string(line).find("node.name = \"" + name + "\"") != std::string::npos)
                found = id;
        }
        pclose(p);
        if (found)
            return found;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

std::vector<uint8_t> makeBlock(int32_t width, int32_t height) {
    std::vector<uint8_t> block(infoBlockBytes(width, height, 32), 0xAB);
    writeInfoBlockHead(width, height, 32, block);
    return block;
}

// 0x00RRGGBB of block pixel (x, y) counted from the top; its fourth byte must be 0.
uint32_t blockRgb(const std::vector<uint8_t>& block, int32_t x, int32_t y) {
    const auto area = writablePixelArea(block);
    const uint8_t* p = block.data() + area->offset +
                       size_t(area->height - 1 - y) * size_t(area->stride) + size_t(x) * 4;
    EXPECT_EQ(p[3], 0) << "at " << x << "," << y;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// What a producer of `format` makes of the picture: 16-bit RGB keeps the top 5, 6, 5 bits,
// which the consumer widens again by repeating them below.
uint32_t producedRgb(const char* format, int32_t x, int32_t y) {
    const uint32_t rgb = pattern::rgb(x, y);
    if (std::string(format) != "RGB16")
        return rgb;
    const uint32_t r = rgb >> 19 & 0x1F, g = rgb >> 10 & 0x3F, b = rgb >> 3 & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// A consumer of the node `name` placed at (left, top), once it holds a frame that arrived
// after its start; null, with `why` set, when it does not.
std::unique_ptr<StreamConsumer> consumerOf(const std::string& name, int32_t left, int32_t top,
                                           std::string& why) {
    const std::optional<uint32_t> id = nodeId(name);
    if (!id) {
        why = "no node " + name;
        return nullptr;
    }
    auto consumer = StreamConsumer::connect(-1, why);
    const auto start = Clock::now();
    if (!consumer || !consumer->addStream({*id, left, top}, why))
        return nullptr;
    if (!consumer->waitForFrames(start, Clock::now() + kPatience)) {
        why = "no frame from node " + std::to_string(*id) +
              (consumer->anyEnded() ? " (the stream ended)" : "");
        return nullptr;
    }
    return consumer;
}

struct Case {
    const char* format;
    int32_t width, height;
    // The producer leaves the frames' stride out: padded rows are found from the size.
    bool strideLeftOut = false;
};

class PipeWireStream : public testing::TestWithParam<Case> {};

TEST_P(PipeWireStream, GrabEqualsTheProducedPicture) {
    const Case c = GetParam();
    const std::string name = std::string("qv-") + c.format + "-" + std::to_string(c.width);
    Producer producer(name, c.format, c.width, c.height, 10, !c.strideLeftOut);
    // The monitor lies at (100, 50) of the desktop.
    std::string why;
    const auto consumer = consumerOf(name, 100, 50, why);
    ASSERT_TRUE(consumer) << why;
    const std::vector<StreamStatus> status = consumer->status();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].width, c.width);
    EXPECT_EQ(status[0].height, c.height);
    EXPECT_FALSE(status[0].ended);

    // The monitor exactly.
    std::vector<uint8_t> block = makeBlock(c.width, c.height);
    ASSERT_TRUE(consumer->copyArea(100, 50, block));
    int mismatches = 0;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            if (blockRgb(block, x, y) != producedRgb(c.format, x, y) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex
                              << blockRgb(block, x, y) << " instead of "
                              << producedRgb(c.format, x, y);
    EXPECT_EQ(mismatches, 0);

    // An area beginning 10 pixels left of and above it: black where no monitor is.
    std::vector<uint8_t> wider = makeBlock(c.width + 10, 20);
    ASSERT_TRUE(consumer->copyArea(90, 40, wider));
    EXPECT_EQ(blockRgb(wider, 9, 9), 0u);
    EXPECT_EQ(blockRgb(wider, 10, 5), 0u);
    EXPECT_EQ(blockRgb(wider, 10, 10), producedRgb(c.format, 0, 0));
    EXPECT_EQ(blockRgb(wider, c.width + 9, 19), producedRgb(c.format, c.width - 1, 9));

    // A later frame arrives (the producer repeats the picture ten times a second).
    const auto later = Clock::now();
    EXPECT_TRUE(consumer->waitForFrames(later, Clock::now() + kPatience));
}

// Each format a producer can offer and the consumer reads, at a size whose rows are a
// multiple of 4 bytes and at an odd size whose 3-byte rows need padding; and padded rows of
// frames that leave their stride out.
INSTANTIATE_TEST_SUITE_P(
    Formats, PipeWireStream,
    testing::Values(Case{"BGRx", 640, 480}, Case{"BGRA", 640, 480}, Case{"RGBx", 640, 480},
                    Case{"RGBA", 640, 480}, Case{"xRGB", 640, 480}, Case{"xBGR", 640, 480},
                    Case{"RGB", 640, 480}, Case{"BGR", 640, 480}, Case{"BGRx", 333, 201},
                    Case{"BGRA", 333, 201}, Case{"RGBx", 333, 201}, Case{"RGBA", 333, 201},
                    Case{"xRGB", 333, 201}, Case{"xBGR", 333, 201}, Case{"RGB", 333, 201},
                    Case{"BGR", 333, 201}, Case{"RGB16", 640, 480}, Case{"RGB16", 333, 201},
                    Case{"RGB", 333, 201, true}, Case{"BGRx", 333, 201, true}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.format) + "_" + std::to_string(info.param.width) +
               (info.param.strideLeftOut ? "_stride_left_out" : "");
    });

TEST(PipeWireStreamEnd, ProducerGoneEndsTheStream) {
    Producer producer("qv-ending", "BGRx", 64, 48);
    std::string why;
    const auto consumer = consumerOf("qv-ending", 0, 0, why);
    ASSERT_TRUE(consumer) << why;
    EXPECT_FALSE(consumer->anyEnded());

    producer.stop();
    const auto deadline = Clock::now() + kPatience;
    while (!consumer->anyEnded() && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(consumer->anyEnded());
    std::vector<uint8_t> block = makeBlock(64, 48);
    EXPECT_FALSE(consumer->copyArea(0, 0, block));
    EXPECT_FALSE(consumer->waitForFrames(Clock::now(), Clock::now() + 100ms));
}

// The program started again: a new consumer of the same producer gets its frames too.
TEST(PipeWireStreamEnd, ConsumerAfterAnotherGetsFrames) {
    Producer producer("qv-again", "BGRx", 64, 48);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::string why;
        const auto consumer = consumerOf("qv-again", 0, 0, why);
        ASSERT_TRUE(consumer) << why;
        EXPECT_FALSE(consumer->anyEnded());
    }
}

// A producer whose rate is fixed above the cap is still read (its extra frames are let go).
TEST(PipeWireStreamEnd, ProducerAboveTheCapIsRead) {
    Producer producer("qv-fast", "BGRx", 64, 48, 50);
    std::string why;
    const auto consumer = consumerOf("qv-fast", 0, 0, why);
    ASSERT_TRUE(consumer) << why;
    std::vector<uint8_t> block = makeBlock(64, 48);
    ASSERT_TRUE(consumer->copyArea(0, 0, block));
    EXPECT_EQ(blockRgb(block, 63, 47), pattern::rgb(63, 47));
}

TEST(PipeWireStreamEnd, UnknownNodeGivesNoFrame) {
    std::string error;
    const auto consumer = StreamConsumer::connect(-1, error);
    ASSERT_TRUE(consumer) << error;
    ASSERT_TRUE(consumer->addStream({999999, 0, 0}, error)) << error;
    std::vector<uint8_t> block = makeBlock(8, 8);
    EXPECT_FALSE(consumer->copyArea(0, 0, block));
}

TEST(PipeWireStreamEnd, BadRemoteIsRefused) {
    std::string error;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    // A descriptor that is no PipeWire remote: refused now or ended soon, never a crash.
    const auto consumer = StreamConsumer::connect(fds[0], error);
    if (consumer) {
        const auto deadline = Clock::now() + kPatience;
        while (!consumer->anyEnded() && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(consumer->anyEnded());
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// When a frame was made: a desktop stamps each frame with the time it recorded the screen on
// this machine's monotonic clock, and a frame recorded before a change of the screen but
// delivered after it must not pass for one that shows the change. A stamp that cannot be such
// a time (a producer counting from its own start) gives way to the frame's arrival.
struct MadeCase {
    const char* name;
    int madeAgoMs;
    bool stampTaken;
};

class PipeWireStreamMade : public testing::TestWithParam<MadeCase> {};

TEST_P(PipeWireStreamMade, FramesCountFromWhenTheyWereMade) {
    const MadeCase c = GetParam();
    const std::string name = std::string("qv-made-") + c.name;
    Producer producer(name, "BGRx", 64, 48, 10, true, {"--made-ago", std::to_string(c.madeAgoMs)});
    std::string why;
    const std::optional<uint32_t> id = nodeId(name);
    ASSERT_TRUE(id);
    auto consumer = StreamConsumer::connect(-1, why);
    ASSERT_TRUE(consumer) << why;
    ASSERT_TRUE(consumer->addStream({*id, 0, 0}, why)) << why;
    ASSERT_TRUE(consumer->waitForFrames({}, Clock::now() + kPatience));

    const auto change = Clock::now();
    if (c.stampTaken) {
        // Whatever arrives within 250 ms of the change was made 150 ms or more before it.
        EXPECT_FALSE(consumer->waitForFrames(change, change + 250ms));
    }
    ASSERT_TRUE(consumer->waitForFrames(change, Clock::now() + kPatience));
    const auto age = Clock::now() - consumer->status().at(0).stamp;
    if (c.stampTaken)
        EXPECT_GE(age, std::chrono::milliseconds(c.madeAgoMs - 10));
    else
        EXPECT_LT(age, std::chrono::milliseconds(c.madeAgoMs));
}

INSTANTIATE_TEST_SUITE_P(Stamps, PipeWireStreamMade,
                         testing::Values(MadeCase{"late", 400, true},
                                         MadeCase{"own_clock", 60'000, false}),
                         [](const testing::TestParamInfo<MadeCase>& info) {
                             return std::string(info.param.name);
                         });

// A monitor whose picture does not change sends no frames: a wait for fresh frames of the
// other monitors must not wait for it, and it must not pass while waiting for all.
TEST(PipeWireStreamWait, CoversTheChosenStreamsOnly) {
    Producer moving("qv-moving", "BGRx", 64, 48), still("qv-still", "BGRx", 32, 24);
    const std::optional<uint32_t> a = nodeId("qv-moving"), b = nodeId("qv-still");
    ASSERT_TRUE(a && b);
    std::string why;
    auto consumer = StreamConsumer::connect(-1, why);
    ASSERT_TRUE(consumer) << why;
    ASSERT_TRUE(consumer->addStream({*a, 0, 0}, why)) << why;
    ASSERT_TRUE(consumer->addStream({*b, 64, 0}, why)) << why;
    ASSERT_TRUE(consumer->waitForFrames({}, Clock::now() + kPatience));

    still.pause();
    const auto change = Clock::now();
    EXPECT_TRUE(consumer->waitForFrames(change, Clock::now() + kPatience, 0b01));
    EXPECT_FALSE(consumer->waitForFrames(change, Clock::now() + 300ms));
    EXPECT_FALSE(consumer->waitForFrames(change, Clock::now() + 300ms, 0b10));
    // Its last frame is still its picture.
    std::vector<uint8_t> block = makeBlock(96, 48);
    ASSERT_TRUE(consumer->copyArea(0, 0, block));
    EXPECT_EQ(blockRgb(block, 64 + 31, 23), pattern::rgb(31, 23));
    still.resume();
}

// A stream that never sends a frame (a desktop that cannot record the monitor) holds up every
// grab that covers it, until the program has said so: then it is a white monitor of its size.
TEST(PipeWireStreamWait, AStreamWithoutFramesIsWhiteOnceReported) {
    Producer silent("qv-silent", "BGRx", 32, 24);
    const std::optional<uint32_t> id = nodeId("qv-silent");
    ASSERT_TRUE(id);
    silent.pause();
    std::string why;
    auto consumer = StreamConsumer::connect(-1, why);
    ASSERT_TRUE(consumer) << why;
    ASSERT_TRUE(consumer->addStream({*id, 10, 0, 32, 24}, why)) << why;
    std::vector<uint8_t> block = makeBlock(42, 24);
    EXPECT_FALSE(consumer->copyArea(0, 0, block));
    consumer->showMissingAsWhite();
    ASSERT_TRUE(consumer->copyArea(0, 0, block));
    EXPECT_EQ(blockRgb(block, 9, 5), 0u);
    EXPECT_EQ(blockRgb(block, 10, 0), 0xFFFFFFu);
    EXPECT_EQ(blockRgb(block, 41, 23), 0xFFFFFFu);
    EXPECT_EQ(consumer->status().at(0).width, 0);
    silent.resume();
}

} // namespace
