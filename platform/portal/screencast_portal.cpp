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

// Runs a chain of D-Bus calls in which the handler of one answer sends the next: start() asks for
// a session, created() chooses the sources, selected() brings up the dialog, and granted()
// collects the streams and fetches the PipeWire descriptor. Each of them goes on through ask() or
// finishes through end(), which reports the outcome. The session handle from the first answer goes
// into every later call, and one request at most is pending at a time.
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
    // A property the portal left out arrives here as an invalid variant: the answer is false, and
    // a and b keep their values.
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
        // Each element has to be read completely between beginStructure and endStructure, in the
        // order of its signature, or the next one would start at the wrong place.
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        s.nodeId = node;
        // The flag tells a missing position from a real one at 0,0, since both leave x and y at 0.
        s.hasPosition = readPair(properties.value(QStringLiteral("position")), s.x, s.y);
        s.hasSize = readPair(properties.value(QStringLiteral("size")), s.width, s.height);
        streams.push_back(s);
    }
    argument.endArray();
    return streams;
}

// The portal's error text is preferred, and the bare code stands in when there is none: Start
// answering 2 without text gives "the ScreenCast portal's Start failed (response 2)".
std::string failure(const char* step, const PortalResponse& r) {
    return std::string("the ScreenCast portal's ") + step + " failed" +
           (r.error.isEmpty() ? " (response " + std::to_string(r.code) + ")"
                              : ": " + r.error.toStdString());
}

} // namespace

ScreenCastSession::~ScreenCastSession() {
    // A step still waiting is withdrawn first (the desktop's dialog goes with it).
    pending_.reset();
    close();
    // Still set only if nobody took the descriptor; takePipeWireFd() leaves -1 behind, so a taken
    // one is not closed twice.
    if (fd_ >= 0)
        ::close(fd_);
}

void ScreenCastSession::close() {
    // Empty before CreateSession has answered and after an earlier close, so the session is closed
    // at most once.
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

void ScreenCastSession::ask(const QDBusMessage& call, const QVariantMap& options,
                            std::chrono::milliseconds patience,
                            void (ScreenCastSession::*next)(const PortalResponse&)) {
    // The request that answered is running this step: it is kept until the next one.
    answered_ = std::move(pending_);
    // The callback holds a bare pointer to this session, which is why the session owns the request
    // and the destructor drops it before anything else.
    pending_ = std::make_unique<PortalRequest>(
        QDBusConnection::sessionBus(), call, options, patience,
        [this, next](const PortalResponse& r) { (this->*next)(r); });
}

void ScreenCastSession::end(StartResult result, const std::string& detail) {
    answered_ = std::move(pending_);
    // The callback is moved into a local and run last, so no member is touched here once it has
    // been called.
    const Started done = std::move(done_);
    if (done)
        done(result, detail);
}

void ScreenCastSession::start(const std::optional<std::string>& restoreToken,
                              const QString& parentWindow, Started done) {
    // Kept as members because they are needed only when later answers arrive: the token in
    // created(), the parent window in selected(), the callback in end().
    done_ = std::move(done);
    restoreToken_ = restoreToken;
    parentWindow_ = parentWindow;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        end(StartResult::NoPortal, "no D-Bus session bus");
        return;
    }
    // This read doubles as the test for the portal's presence.
    const QVariant version = screenCastProperty(bus, "version");
    if (!version.isValid()) {
        end(StartResult::NoPortal,
            "no ScreenCast portal (org.freedesktop.portal.ScreenCast) on the session bus");
        return;
    }
    version_ = version.toUInt();
    // Read before the first request, because created() decides by it and by the version which
    // options to send. An unreadable property becomes 0, which offers no cursor mode.
    cursorModes_ = screenCastProperty(bus, "AvailableCursorModes").toUInt();
    ask(screenCastCall("CreateSession"), {{QStringLiteral("session_handle_token"), uniqueToken()}},
        kStepPatience, &ScreenCastSession::created);
}

void ScreenCastSession::created(const PortalResponse& r) {
    // Stored before the answer is judged, so that a handle that came with a failing code is still
    // closed by the destructor. Code 0 without a handle is a failure as well, since the later
    // calls have to name the session.
    sessionHandle_ = r.results.value(QStringLiteral("session_handle")).toString();
    if (r.code != 0 || sessionHandle_.isEmpty()) {
        end(StartResult::Failed, failure("CreateSession", r));
        return;
    }
    QDBusMessage select = screenCastCall("SelectSources");
    select.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_))});
    QVariantMap selection{{QStringLiteral("types"), kSourceMonitor},
                          {QStringLiteral("multiple"), true}};
    // The modes are a bit mask: with 7 the bit is set and the option is sent, with 6 it is not and
    // the choice is left to the portal.
    if (cursorModes_ & kCursorHidden)
        selection.insert(QStringLiteral("cursor_mode"), kCursorHidden);
    // Kept until revoked (version 4 and later): the next run sends the token back.
    if (version_ >= 4) {
        selection.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        // Below version 4 neither option is sent, so a token given to start() has no effect there.
        if (restoreToken_)
            selection.insert(QStringLiteral("restore_token"),
                             QString::fromStdString(*restoreToken_));
    }
    ask(select, selection, kStepPatience, &ScreenCastSession::selected);
}

void ScreenCastSession::selected(const PortalResponse& r) {
    if (r.code != 0) {
        end(r.code == 1 ? StartResult::Cancelled : StartResult::Failed,
            failure("SelectSources", r));
        return;
    }
    QDBusMessage startCall = screenCastCall("Start");
    startCall.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_)), parentWindow_});
    ask(startCall, {}, kDialogPatience, &ScreenCastSession::granted);
}

void ScreenCastSession::granted(const PortalResponse& r) {
    if (r.code == 1) {
        end(StartResult::Cancelled,
            "the user did not allow the screen capture in the desktop's dialog");
        return;
    }
    if (r.code != 0) {
        // Only at this step does response 2 become Refused; the same code from CreateSession or
        // SelectSources is reported as Failed.
        end(r.code == 2 ? StartResult::Refused : StartResult::Failed, failure("Start", r));
        return;
    }
    streams_ = readStreams(r.results.value(QStringLiteral("streams")));
    // Taken before the streams are checked, so newRestoreToken() has it even when the sequence
    // fails further down. An empty string leaves the member unset.
    const QString token = r.results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty())
        newToken_ = token.toStdString();
    if (streams_.empty()) {
        end(StartResult::Failed, "the ScreenCast portal granted no monitor");
        return;
    }
    // The portal answers this one itself, at once.
    QDBusMessage open = screenCastCall("OpenPipeWireRemote");
    open.setArguments({QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QVariantMap()});
    // Blocks the calling thread, for 30000 ms at most. This method answers with a plain reply
    // instead of a later response, so it bypasses ask() and carries its options map itself.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        open, QDBus::Block, int(std::chrono::milliseconds(kStepPatience).count()));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const auto remote = reply.arguments().first().value<QDBusUnixFileDescriptor>();
        // The Qt object closes its own descriptor when it goes, so a duplicate is kept. It is
        // numbered 3 or higher, clear of the standard streams, and is not inherited by programs
        // started later.
        if (remote.isValid())
            fd_ = fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    }
    // An error reply, an invalid descriptor and a failed duplication all end up here, because each
    // leaves fd_ at -1.
    if (fd_ < 0) {
        end(StartResult::Failed,
            "the ScreenCast portal gave no PipeWire remote: " + reply.errorMessage().toStdString());
        return;
    }
    end(StartResult::Started, "ScreenCast portal version " + std::to_string(version_) + ", " +
                                  std::to_string(streams_.size()) + " monitor streams");
}

} // namespace platform::portal
