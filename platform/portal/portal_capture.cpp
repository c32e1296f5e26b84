// The ScreenCast portal capture provider (portal_capture.h).
#include "platform/portal/portal_capture.h"

#include "capture/bitmap_info.h"
#include "platform/pipewire/stream_consumer.h"
#include "platform/pixels/block_compose.h"
#include "platform/pixels/pixel_formats.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/restore_token.h"
#include "platform/portal/screencast_portal.h"
#include "platform/portal/stream_placement.h"
#include "platform/portal/window_animation.h"
#include "platform/providers/capture_provider.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::portal {

namespace {

using namespace std::chrono_literals;
using pipewire::Clock;

// The first frames of all monitors come within a fraction of a second of the streams'
// start; a grab until then waits for them. A stream with none by then is reported.
constexpr auto kFirstFramePatience = 3s;
// After the program's window or menu went off the screen, a grab asks each monitor it covers
// for a frame recorded afresh (a monitor the window was not on would send nothing new) and
// waits for it: a frame or two of the desktop's rendering, 30-160 ms measured on a headless
// GNOME rendering in software; generous for a loaded machine.
constexpr auto kFreshFramePatience = 1500ms;
// The desktop may take the window out of its picture a frame after it confirmed the window's
// going: with no animation to wait out, mutter 43 recorded the window in about one renewal
// in five made at once. The renewal waits at least two frames at 60 Hz (one at 30 Hz).
constexpr auto kLeastRenewalDelay = 34ms;
constexpr auto kPausePatience = 200ms;
// The streams are paused when no grab has come for longer than the slowest live refresh
// (2 s): a desktop records every change of the screen for a running stream, which costs it
// far more than the program (on a repainting desktop, the compositor's processor time more
// than doubles). The next grab resumes them and waits for fresh frames.
constexpr auto kIdlePause = 2500ms;
constexpr auto kSettingsPatience = 2000ms;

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
constexpr const char* kRefusedText =
    "桌面无法共享屏幕，现在截图只会是白色的。\n"
    "请检查桌面的屏幕共享（例如桌面是否在使用 OpenGL 合成），然后重新启动 Quenvale。";
constexpr const char* kRefusedLog =
    "quenvale: the desktop could not share the screen (its screen-sharing portal answered "
    "Start with an error): grabs give a white picture. The desktop's log says why (KWin 6 "
    "shares the screen only with OpenGL compositing).\n";
constexpr const char* kStreamEndedText =
    "桌面停止了屏幕共享（显示器被拔出或权限被收回），现在截图只会是白色的。\n"
    "请重新启动 Quenvale。";
constexpr const char* kNoFramesText =
    "桌面的屏幕共享没有送来任何画面，现在截图只会是白色的。\n"
    "请重新启动 Quenvale；如果仍然如此，请检查桌面的屏幕共享设置。";
constexpr const char* kNoFramesLog =
    "quenvale: the desktop's screen cast has sent no picture of %zu of %zu monitors since the "
    "streams started: grabs show them white.\n";
constexpr const char* kStreamEndedLog =
    "quenvale: the desktop stopped the screen capture (a monitor was unplugged or the "
    "permission taken back): grabs give a white picture until the program is started again.\n";

} // namespace

struct PortalCapture::State {
    Notify notify = nullptr;
    ScreenCastSession session;
    std::unique_ptr<pipewire::StreamConsumer> consumer;
    // The toolkit's screens as the window was made, in the desktop's coordinates (what the
    // portal's stream positions are matched against), and the same screens in device pixels:
    // the monitors.
    std::vector<ScreenGeometry> screens;
    std::vector<ScreenRect> monitors;
    bool opened = false;
    // Until this time a grab waits for the first frames of every stream.
    Clock::time_point firstFramesBy;
    // The program's own window or menu went off the screen at `changedAt`: the next grab
    // takes frames made after it.
    Clock::time_point changedAt;
    bool changed = false;
    // The streams are paused for want of grabs; the timer that pauses them.
    bool idle = false;
    QTimer idleTimer;
    bool endReported = false;
    // How long the desktop animates a window going away.
    std::chrono::milliseconds animation{0};
};

namespace {

PortalCapture::State* gActive = nullptr;
// Counts the sessions opened, so that a check scheduled for one never runs for another.
uint64_t gGeneration = 0;

// One value of the portal's Settings; invalid when the desktop has none of that name. Older
// frontends wrap the value in a second variant.
QVariant readSetting(QDBusConnection& bus, const char* nameSpace, const char* key) {
    QDBusMessage read = portalCall("org.freedesktop.portal.Settings", "Read");
    read.setArguments({QString::fromLatin1(nameSpace), QString::fromLatin1(key)});
    const QDBusMessage reply = bus.call(read, QDBus::Block, int(kSettingsPatience.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().first();
    while (value.canConvert<QDBusVariant>() &&
           value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// How long the desktop animates a window going away, from its settings.
std::chrono::milliseconds desktopWindowAnimation() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::optional<bool> gnome;
    std::optional<double> kde;
    if (const QVariant v = readSetting(bus, "org.gnome.desktop.interface", "enable-animations");
        v.metaType() == QMetaType::fromType<bool>())
        gnome = v.toBool();
    if (const QVariant v = readSetting(bus, "org.kde.kdeglobals.KDE", "AnimationDurationFactor");
        v.isValid()) {
        bool ok = false;
        const double factor = v.toDouble(&ok);
        if (ok)
            kde = factor;
    }
    // KDE leaves the factor out where it is the default, 1.
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!kde && desktops &&
        QString::fromUtf8(desktops)
            .split(QLatin1Char(':'))
            .contains(QStringLiteral("KDE"), Qt::CaseInsensitive))
        kde = 1.0;
    return windowAnimationAllowance(gnome, kde);
}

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
    const pixels::PlacedBuffer placed{
        {white.data(), pixels::kXrgb8888, area->width, area->height, area->width * 4, false, 0},
        0,
        0};
    return pixels::composeIntoBlock({&placed, 1}, block);
}

long long millisecondsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The grab after the program's window or menu went: once the desktop's animation of its
// going is over (and kLeastRenewalDelay at least), every monitor of the area is asked for a
// frame recorded now, and the grab waits for those. A frame that arrives after the hide may
// have been recorded before the desktop took the window away; one recorded after the renewal
// cannot show it.
void takeFreshFrames(PortalCapture::State& s, int32_t left, int32_t top,
                     std::span<const uint8_t> block, bool afterChange) {
    const Clock::time_point began = Clock::now();
    const std::optional<PixelArea> area = writablePixelArea(block);
    if (!area)
        return;
    if (afterChange)
        std::this_thread::sleep_until(
            s.changedAt + std::max<std::chrono::milliseconds>(s.animation, kLeastRenewalDelay));
    uint64_t streams = s.consumer->streamsIn(left, top, area->width, area->height);
    // A stream that never sent a frame (shown white once reported) is not waited for.
    const std::vector<pipewire::StreamStatus> status = s.consumer->status();
    for (size_t i = 0; i < status.size() && i < 64; ++i)
        if (status[i].width == 0)
            streams &= ~(uint64_t(1) << i);
    if (!streams)
        return;
    const Clock::time_point renewed =
        s.consumer->renewFrames(streams, Clock::now() + kPausePatience);
    const bool fresh = s.consumer->waitForFrames(renewed, renewed + kFreshFramePatience, streams);
    if (std::getenv("QUENVALE_DEBUG"))
        std::fprintf(stderr, "quenvale: fresh frames %s %lld ms after the %s\n",
                     fresh ? "came" : "did not come",
                     millisecondsSince(afterChange ? s.changedAt : began),
                     afterChange ? "change" : "idle streams' resume");
    if (!fresh && !s.consumer->anyEnded())
        std::fprintf(stderr,
                     "quenvale: the desktop sent no frame recorded after the window went within "
                     "%lld ms: the grab takes the newest frames\n",
                     static_cast<long long>(kFreshFramePatience.count()));
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    PortalCapture::State* s = gActive;
    if (!s)
        return false;
    if (!s->consumer) {
        // No streams yet (the dialog is still up) or none at all: a change now needs no wait
        // later.
        s->changed = false;
        return whiteArea(block);
    }
    if (Clock::now() < s->firstFramesBy)
        s->consumer->waitForFrames(Clock::time_point{}, s->firstFramesBy);
    const bool changed = std::exchange(s->changed, false);
    if (changed || std::exchange(s->idle, false))
        takeFreshFrames(*s, left, top, block, changed);
    s->idleTimer.start();
    if (s->consumer->anyEnded()) {
        if (!s->endReported) {
            s->endReported = true;
            tellLater(kStreamEndedText, kStreamEndedLog);
        }
        return whiteArea(block);
    }
    return s->consumer->copyArea(left, top, block);
}

void screenChanged() {
    if (PortalCapture::State* s = gActive) {
        s->changedAt = Clock::now();
        s->changed = true;
    }
}

// A few seconds after the streams started: a monitor whose stream has sent nothing (a
// desktop that cannot record it) is told once, and drawn white from then on.
void checkFirstFrames(PortalCapture::State& s) {
    if (!s.consumer)
        return;
    size_t missing = 0, running = 0;
    for (const pipewire::StreamStatus& status : s.consumer->status()) {
        if (status.ended)
            continue;
        ++running;
        if (status.width == 0)
            ++missing;
    }
    if (missing == 0)
        return;
    std::fprintf(stderr, kNoFramesLog, missing, running);
    s.consumer->showMissingAsWhite();
    tellLater(kNoFramesText, "");
}

const session::CaptureProvider kProvider{"portal-screencast", enumerateScreens, displayBitCount,
                                         copyScreenArea, screenChanged};

// The toolkit's screens, once. Qt keeps a screen's top-left corner where the desktop has it
// and divides its size by the screen's ratio (Qt's scaling stays on: Xft.dpi or
// QT_SCALE_FACTOR on X11, the compositor's scale on Wayland): a monitor in device pixels,
// the size times the ratio, is as large as the frames its stream sends.
void takeToolkitScreens(PortalCapture::State& s) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        s.screens.push_back({g.x(), g.y(), g.width(), g.height()});
        s.monitors.push_back({g.x(), g.y(), g.x() + int32_t(std::lround(g.width() * ratio)),
                              g.y() + int32_t(std::lround(g.height() * ratio))});
    }
}

std::string tokenPath() {
    return restoreTokenPath([](const char* name) { return std::getenv(name); });
}

// The portal's sequence ended: the new token kept, the streams started, or the user told why
// there are none.
void startStreams(PortalCapture::State& s, StartResult result, const std::string& detail) {
    std::fprintf(stderr, "quenvale: %s\n", detail.c_str());
    if (s.session.newRestoreToken()) {
        std::string error;
        if (!writeRestoreToken(tokenPath(), *s.session.newRestoreToken(), error))
            std::fprintf(stderr, "quenvale: the portal's restore token is not kept: %s\n",
                         error.c_str());
    }
    switch (result) {
    case StartResult::Started:
        break;
    case StartResult::Cancelled:
        tellLater(kCancelledText, kCancelledLog);
        return;
    case StartResult::Refused:
        tellLater(kRefusedText, kRefusedLog);
        return;
    case StartResult::Failed:
    case StartResult::NoPortal:
        tellLater(kNoPortalText, kNoPortalLog);
        return;
    }

    std::string error;
    s.consumer = pipewire::StreamConsumer::connect(s.session.takePipeWireFd(), error);
    if (!s.consumer) {
        std::fprintf(stderr, "quenvale: %s\n", error.c_str());
        tellLater(kNoPortalText, kNoPortalLog);
        return;
    }
    // Each stream is drawn where its screen's monitor is; a stream that shows no screen of
    // the toolkit's is left out.
    const std::vector<int> shown = matchStreams(s.session.streams(), s.screens);
    size_t streaming = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] < 0) {
            std::fprintf(stderr, "quenvale: the portal's stream %zu shows no screen of ours\n", i);
            continue;
        }
        const ScreenRect& m = s.monitors[size_t(shown[i])];
        if (s.consumer->addStream(
                {s.session.streams()[i].nodeId, m.left, m.top, m.right - m.left, m.bottom - m.top},
                error))
            ++streaming;
        else
            std::fprintf(stderr, "quenvale: %s\n", error.c_str());
    }
    s.animation = desktopWindowAnimation();
    // Grabs wait for the first frames a while; then a monitor without any is reported.
    s.firstFramesBy = Clock::now() + kFirstFramePatience;
    s.idleTimer.setSingleShot(true);
    s.idleTimer.setInterval(
        std::chrono::duration_cast<std::chrono::milliseconds>(kIdlePause + kFirstFramePatience));
    QObject::connect(&s.idleTimer, &QTimer::timeout, [&s] {
        s.consumer->pauseAll();
        s.idle = true;
    });
    s.idleTimer.start();
    const uint64_t generation = ++gGeneration;
    QTimer::singleShot(kFirstFramePatience, QCoreApplication::instance(), [generation] {
        if (gActive && gGeneration == generation)
            checkFirstFrames(*gActive);
    });
    std::fprintf(stderr,
                 "quenvale: capturing %zu of %zu monitors through the portal (the desktop's "
                 "window animation: %lld ms)\n",
                 streaming, s.monitors.size(), static_cast<long long>(s.animation.count()));
}

} // namespace

PortalCapture::PortalCapture(Notify notify) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.notify = notify;
    takeToolkitScreens(s);
    gActive = &s;
}

const session::CaptureProvider& PortalCapture::provider() const {
    return kProvider;
}

void PortalCapture::open(const QString& parentWindow) {
    State& s = *state_;
    if (s.opened)
        return;
    s.opened = true;
    if (std::getenv("QUENVALE_DEBUG"))
        std::fprintf(stderr, "quenvale: the desktop's dialog gets the parent window \"%s\"\n",
                     qPrintable(parentWindow));
    // The desktop's dialog may stay up for minutes; the program goes on meanwhile, its grabs
    // white, and a close withdraws the dialog with the session (~PortalCapture).
    s.session.start(
        readRestoreToken(tokenPath()), parentWindow,
        [&s](StartResult result, const std::string& detail) { startStreams(s, result, detail); });
}

PortalCapture::~PortalCapture() {
    gActive = nullptr;
    // The streams stop and PipeWire is let go before the portal's session is closed.
    state_->consumer.reset();
}

} // namespace platform::portal
