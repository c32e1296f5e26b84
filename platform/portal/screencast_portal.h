// A session of the desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast)
// over QtDBus: the monitors as PipeWire streams after, at most, one dialog of the desktop's,
// and a restore token with which the next run gets them without a dialog. Each answer of the
// portal continues the sequence from the program's event loop; the session stays open until
// the object goes, and going before the end withdraws the pending step (and its dialog).
#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDBusMessage;

namespace platform::portal {

// A monitor's stream as the portal described it. The position is missing where a desktop
// leaves it out (KDE before 6.6).
struct PortalStream {
    uint32_t nodeId = 0;
    bool hasPosition = false;
    int32_t x = 0, y = 0;
    bool hasSize = false;
    int32_t width = 0, height = 0;
};

enum class StartResult {
    Started,   // streams granted
    Cancelled, // the user said no in the desktop's dialog
    Refused,   // the desktop could not share the screen (Start answered 2: KWin 6 without
               // OpenGL compositing says so)
    Failed,    // the portal failed or did not answer
    NoPortal,  // no ScreenCast portal on the session bus
};

class PortalRequest;
struct PortalResponse;

class ScreenCastSession {
public:
    ScreenCastSession() = default;
    // Closes the session (the desktop stops the streams) when one was opened.
    ~ScreenCastSession();
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;

    // How start() ends: the result and a sentence in English for the log.
    using Started = std::function<void(StartResult, const std::string& detail)>;

    // CreateSession, SelectSources (monitors, several, the cursor left out where the
    // desktop offers that, kept until revoked, with `restoreToken` where there is one),
    // Start (the desktop's dialog, unless it accepts the token, with `parentWindow` as its
    // parent: "x11:<id>", or empty), OpenPipeWireRemote. Returns at once; `done` runs once
    // from the event loop when the sequence ends (at once for a missing portal), unless the
    // session goes first. Call once.
    void start(const std::optional<std::string>& restoreToken, const QString& parentWindow,
               Started done);

    const std::vector<PortalStream>& streams() const { return streams_; }
    // The token the portal handed back at Start (it replaces the stored one), if any.
    const std::optional<std::string>& newRestoreToken() const { return newToken_; }
    // The PipeWire remote's descriptor (the caller owns it), -1 once taken or when none.
    int takePipeWireFd();

private:
    void close();
    // One step: `next` gets the portal's answer.
    void ask(const QDBusMessage& call, const QVariantMap& options,
             std::chrono::milliseconds patience,
             void (ScreenCastSession::*next)(const PortalResponse&));
    void created(const PortalResponse& r);
    void selected(const PortalResponse& r);
    void granted(const PortalResponse& r);
    void end(StartResult result, const std::string& detail);

    std::unique_ptr<PortalRequest> pending_;
    std::unique_ptr<PortalRequest> answered_; // the step that ran last
    Started done_;
    std::optional<std::string> restoreToken_;
    QString parentWindow_;
    uint version_ = 0, cursorModes_ = 0;
    QString sessionHandle_;
    std::vector<PortalStream> streams_;
    std::optional<std::string> newToken_;
    int fd_ = -1;
};

} // namespace platform::portal
