// The ScreenCast portal capture provider (portal_capture.h).
#include "platform/portal/portal_capture.h"

#include "capture/bitmap_info.h"
#include "platform/linux/capture_provider.h"
#include "platform/pipewire/stream_consumer.h"
#include "platform/portal/restore_token.h"
#include "platform/portal/screencast_portal.h"
#include "platform/portal/stream_placement.h"
#include "platform/wayland/block_compose.h"
#include "platform/wayland/shm_format.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platform::portal {

namespace {

using namespace std::chrono_literals;
using pipewire::Clock;

// The first frames of all monitors, at start-up: their sizes make the monitor table.
constexpr auto kFirstFramePatience = 5s;
// After the window was hidden for a grab, the desktop sends the frame without it within a
// frame time or two; a monitor whose picture did not change sends none, so the wait is short.
constexpr auto kFreshFramePatience = 500ms;

// The program's own texts are Chinese; stderr says it in English too.
constexpr const char* kCancelledText =
    "Quenvale 需要屏幕录制的权限才能截屏，但桌面的权限对话框被取消了，现在截图只会是白色的。\n"
    "请重新启动 Quenvale，在桌面弹出的对话框中选择全部显示器并允许共享。";
constexpr const char* kCancelledLog =
    "quenvale: screen capture needs the desktop's permission, which was not given in its "
    "dialog: grabs give a white picture. Start the program again and allow sharing all "
    "monitors in the dialog.\n";
constexpr const char* kNoPortalText =
    "Quenvale 无法通过桌面门户 (xdg-desktop-portal) 截屏，现在截图只会是白色的。\n"
    "请安装并启动 xdg-desktop-portal 以及桌面对应的门户后端（如 xdg-desktop-portal-gnome 或 "
    "xdg-desktop-portal-kde）。";
constexpr const char* kNoPortalLog =
    "quenvale: screen capture through the desktop portal is not available: grabs give a white "
    "picture. Install and run xdg-desktop-portal with the desktop's backend.\n";
constexpr const char* kStreamEndedText =
    "桌面停止了屏幕共享（显示器被拔出或权限被收回），现在截图只会是白色的。\n"
    "请重新启动 Quenvale。";
constexpr const char* kStreamEndedLog =
    "quenvale: the desktop stopped the screen capture (a monitor was unplugged or the "
    "permission taken back): grabs give a white picture until the program is started again.\n";

} // namespace

struct PortalCapture::State {
    Notify notify = nullptr;
    const session::CaptureProvider* previous = nullptr;
    ScreenCastSession session;
    std::unique_ptr<pipewire::StreamConsumer> consumer;
    std::vector<ScreenRect> monitors;
    Clock::time_point hiddenAt;
    bool hiddenPending = false;
    bool endReported = false;
};

namespace {

PortalCapture::State* gActive = nullptr;

void tellLater(const char* text, const char* log) {
    std::fputs(log, stderr);
    Notify notify = gActive ? gActive->notify : nullptr;
    // Never from inside a grab: the message box runs an event loop of its own.
    if (notify)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [notify, text, log] { notify(text, log); },
            Qt::QueuedConnection);
}

void enumerateScreens(ScreenReport report, void* context) {
    if (gActive)
        for (const ScreenRect& r : gActive->monitors)
            if (!report(r, context))
                break;
}

// Frames come as 32-bit pixels (or are widened to them): as on the other Linux paths.
int32_t displayBitCount() {
    return 32;
}

// The picture of a screen that cannot be captured (no permission, the stream ended): white,
// packed into the block at its depth like any grab.
bool whiteArea(std::span<uint8_t> block) {
    const std::optional<PixelArea> area = writablePixelArea(block);
    if (!area)
        return false;
    const std::vector<uint8_t> white(size_t(area->width) * 4 * size_t(area->height), 0xFF);
    const wayland::PlacedBuffer placed{
        {white.data(), wayland::kShmXrgb8888, area->width, area->height, area->width * 4, false, 0},
        0,
        0};
    return wayland::composeIntoBlock({&placed, 1}, block);
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    PortalCapture::State* s = gActive;
    if (!s)
        return false;
    if (!s->consumer)
        return whiteArea(block);
    if (s->hiddenPending) {
        s->hiddenPending = false;
        s->consumer->waitForFrames(s->hiddenAt, Clock::now() + kFreshFramePatience);
    }
    if (s->consumer->anyEnded()) {
        if (!s->endReported) {
            s->endReported = true;
            tellLater(kStreamEndedText, kStreamEndedLog);
        }
        return whiteArea(block);
    }
    return s->consumer->copyArea(left, top, block);
}

void windowHidden() {
    if (gActive) {
        gActive->hiddenAt = Clock::now();
        gActive->hiddenPending = true;
    }
}

const session::CaptureProvider kProvider{"portal-screencast", enumerateScreens, displayBitCount,
                                         copyScreenArea, windowHidden};

std::vector<ScreenGeometry> toolkitScreens() {
    std::vector<ScreenGeometry> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Device pixels: Qt's scaling is off in this program (session_qt.cpp).
        const QRect g = screen->geometry();
        screens.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    return screens;
}

// Without streams the monitors are the toolkit's screens: the window, its menu and its
// monitor items work as usual, and every grab gives the white picture.
void useToolkitScreens(PortalCapture::State& s) {
    for (const ScreenGeometry& g : toolkitScreens())
        s.monitors.push_back({g.x, g.y, g.x + g.width, g.y + g.height});
}

} // namespace

PortalCapture::PortalCapture(Notify notify) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.notify = notify;
    s.previous = session::installedCapture();
    gActive = &s;
    session::installCapture(&kProvider);

    const std::string tokenPath =
        restoreTokenPath([](const char* name) { return std::getenv(name); });
    std::string detail;
    const StartResult result = s.session.start(readRestoreToken(tokenPath), detail);
    std::fprintf(stderr, "quenvale: %s\n", detail.c_str());
    if (s.session.newRestoreToken()) {
        std::string error;
        if (!writeRestoreToken(tokenPath, *s.session.newRestoreToken(), error))
            std::fprintf(stderr, "quenvale: the portal's restore token is not kept: %s\n",
                         error.c_str());
    }
    if (result != StartResult::Started) {
        useToolkitScreens(s);
        if (result == StartResult::Cancelled)
            tellLater(kCancelledText, kCancelledLog);
        else
            tellLater(kNoPortalText, kNoPortalLog);
        return;
    }

    std::string error;
    s.consumer = pipewire::StreamConsumer::connect(s.session.takePipeWireFd(), error);
    if (!s.consumer) {
        std::fprintf(stderr, "quenvale: %s\n", error.c_str());
        useToolkitScreens(s);
        tellLater(kNoPortalText, kNoPortalLog);
        return;
    }
    const std::vector<ScreenGeometry> places = placeStreams(s.session.streams(), toolkitScreens());
    for (size_t i = 0; i < places.size(); ++i)
        if (!s.consumer->addStream({s.session.streams()[i].nodeId, places[i].x, places[i].y},
                                   error))
            std::fprintf(stderr, "quenvale: %s\n", error.c_str());
    // The monitor table, once: each monitor as large as its frames (the desktop's own
    // pixels), or as the portal said where no frame came in time.
    s.consumer->waitForFrames(Clock::time_point{}, Clock::now() + kFirstFramePatience);
    const std::vector<pipewire::StreamStatus> status = s.consumer->status();
    for (size_t i = 0; i < status.size(); ++i) {
        const int32_t w = status[i].width > 0 ? status[i].width : places[i].width;
        const int32_t h = status[i].height > 0 ? status[i].height : places[i].height;
        if (w > 0 && h > 0)
            s.monitors.push_back({places[i].x, places[i].y, places[i].x + w, places[i].y + h});
    }
}

PortalCapture::~PortalCapture() {
    session::installCapture(state_->previous);
    gActive = nullptr;
    // The streams stop and PipeWire is let go before the portal's session is closed.
    state_->consumer.reset();
}

} // namespace platform::portal
