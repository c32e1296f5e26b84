// A session of the desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast)
// over QtDBus: the monitors as PipeWire streams after, at most, one dialog of the desktop's,
// and a restore token with which the next run gets them without a dialog. The calls wait
// for the portal's answers in a nested event loop with deadlines; the session stays open
// until the object goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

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
    Failed,    // the portal refused or did not answer
    NoPortal,  // no ScreenCast portal on the session bus
    Abandoned, // the main window was closed before the desktop answered
};

class ScreenCastSession {
public:
    ScreenCastSession() = default;
    // Closes the session (the desktop stops the streams) when one was opened.
    ~ScreenCastSession();
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;

    // CreateSession, SelectSources (monitors, several, the cursor left out where the
    // desktop offers that, kept until revoked, with `restoreToken` where there is one),
    // Start (the desktop's dialog, unless it accepts the token, with `parentWindow` as its
    // parent: "x11:<id>", or empty), OpenPipeWireRemote. `detail` gets a sentence in English
    // for the log.
    StartResult start(const std::optional<std::string>& restoreToken, const QString& parentWindow,
                      std::string& detail);

    const std::vector<PortalStream>& streams() const { return streams_; }
    // The token the portal handed back at Start (it replaces the stored one), if any.
    const std::optional<std::string>& newRestoreToken() const { return newToken_; }
    // The PipeWire remote's descriptor (the caller owns it), -1 once taken or when none.
    int takePipeWireFd();

private:
    void close();

    QString sessionHandle_;
    std::vector<PortalStream> streams_;
    std::optional<std::string> newToken_;
    int fd_ = -1;
};

} // namespace platform::portal
