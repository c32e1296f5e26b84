// The ScreenCast portal session (screencast_portal.h).
#include "platform/portal/screencast_portal.h"

#include "platform/portal/portal_request.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

namespace platform::portal {

namespace {

using namespace std::chrono_literals;

constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";

// The portal's own steps answer at once; Start waits for the user at the desktop's dialog.
constexpr auto kStepPatience = 30s;
constexpr auto kDialogPatience = 10min;

constexpr uint kSourceMonitor = 1;
constexpr uint kCursorHidden = 1;
constexpr uint kPersistUntilRevoked = 2;

QDBusMessage screenCastCall(const char* method) {
    return portalCall(kScreenCast, method);
}

// A property of the ScreenCast portal; an invalid variant when there is no such portal.
QVariant screenCastProperty(QDBusConnection& bus, const char* name) {
    return portalProperty(bus, kScreenCast, name, kStepPatience);
}

// A (ii) pair of a stream's properties.
bool readPair(const QVariant& value, int32_t& a, int32_t& b) {
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument argument = value.value<QDBusArgument>();
    int first = 0, second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    a = first;
    b = second;
    return true;
}

// The a(ua{sv}) streams of Start's results.
std::vector<PortalStream> readStreams(const QVariant& value) {
    std::vector<PortalStream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        PortalStream s;
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        s.nodeId = node;
        s.hasPosition = readPair(properties.value(QStringLiteral("position")), s.x, s.y);
        s.hasSize = readPair(properties.value(QStringLiteral("size")), s.width, s.height);
        streams.push_back(s);
    }
    argument.endArray();
    return streams;
}

std::string failure(const char* step, const PortalResponse& r) {
    return std::string("the ScreenCast portal's ") + step + " failed" +
           (r.error.isEmpty() ? " (response " + std::to_string(r.code) + ")"
                              : ": " + r.error.toStdString());
}

} // namespace

ScreenCastSession::~ScreenCastSession() {
    close();
    if (fd_ >= 0)
        ::close(fd_);
}

void ScreenCastSession::close() {
    if (sessionHandle_.isEmpty())
        return;
    closePortalSession(sessionHandle_);
    sessionHandle_.clear();
}

int ScreenCastSession::takePipeWireFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

StartResult ScreenCastSession::start(const std::optional<std::string>& restoreToken,
                                     const QString& parentWindow, std::string& detail) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        detail = "no D-Bus session bus";
        return StartResult::NoPortal;
    }
    const QVariant version = screenCastProperty(bus, "version");
    if (!version.isValid()) {
        detail = "no ScreenCast portal (org.freedesktop.portal.ScreenCast) on the session bus";
        return StartResult::NoPortal;
    }
    const uint cursorModes = screenCastProperty(bus, "AvailableCursorModes").toUInt();

    QVariantMap options{{QStringLiteral("session_handle_token"), uniqueToken()}};
    PortalResponse r =
        PortalRequest::call(bus, screenCastCall("CreateSession"), options, kStepPatience);
    sessionHandle_ = r.results.value(QStringLiteral("session_handle")).toString();
    if (r.code != 0 || sessionHandle_.isEmpty()) {
        detail = failure("CreateSession", r);
        return r.abandoned ? StartResult::Abandoned : StartResult::Failed;
    }

    QDBusMessage select = screenCastCall("SelectSources");
    select.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_))});
    QVariantMap selection{{QStringLiteral("types"), kSourceMonitor},
                          {QStringLiteral("multiple"), true}};
    if (cursorModes & kCursorHidden)
        selection.insert(QStringLiteral("cursor_mode"), kCursorHidden);
    // Kept until revoked (version 4 and later): the next run sends the token back.
    if (version.toUInt() >= 4) {
        selection.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (restoreToken)
            selection.insert(QStringLiteral("restore_token"),
                             QString::fromStdString(*restoreToken));
    }
    r = PortalRequest::call(bus, select, selection, kStepPatience);
    if (r.code != 0) {
        detail = failure("SelectSources", r);
        if (r.abandoned)
            return StartResult::Abandoned;
        return r.code == 1 ? StartResult::Cancelled : StartResult::Failed;
    }

    QDBusMessage startCall = screenCastCall("Start");
    startCall.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_)), parentWindow});
    r = PortalRequest::call(bus, startCall, {}, kDialogPatience);
    if (r.abandoned) {
        detail = "the window was closed while the desktop's dialog was up";
        return StartResult::Abandoned;
    }
    if (r.code == 1) {
        detail = "the user did not allow the screen capture in the desktop's dialog";
        return StartResult::Cancelled;
    }
    if (r.code != 0) {
        detail = failure("Start", r);
        return StartResult::Failed;
    }
    streams_ = readStreams(r.results.value(QStringLiteral("streams")));
    const QString token = r.results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty())
        newToken_ = token.toStdString();
    if (streams_.empty()) {
        detail = "the ScreenCast portal granted no monitor";
        return StartResult::Failed;
    }

    QDBusMessage open = screenCastCall("OpenPipeWireRemote");
    open.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QVariantMap()});
    const QDBusMessage reply =
        bus.call(open, QDBus::Block, int(std::chrono::milliseconds(kStepPatience).count()));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const auto remote = reply.arguments().first().value<QDBusUnixFileDescriptor>();
        if (remote.isValid())
            fd_ = fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    }
    if (fd_ < 0) {
        detail =
            "the ScreenCast portal gave no PipeWire remote: " + reply.errorMessage().toStdString();
        return StartResult::Failed;
    }
    detail = "ScreenCast portal version " + std::to_string(version.toUInt()) + ", " +
             std::to_string(streams_.size()) + " monitor streams";
    return StartResult::Started;
}

} // namespace platform::portal
