// Calls of portals that answer through a Request object (portal_request.h).
#include "platform/portal/portal_request.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <utility>

namespace platform::portal {

namespace {

// Turns a portal method call into one callback. The constructor tags the call with a token, works
// out the request path from it, subscribes there and sends the call without blocking. The call's
// reply, the Response signal and the deadline timer then race, and each way to an answer ends in
// finish(), which lets the first through and drops later ones. The free functions beside the class
// build plain calls, or make short blocking ones that need no request object.
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The path the portal gives the request: /org/freedesktop/portal/desktop/request/SENDER/TOKEN
// with the caller's unique name without its colon and with '_' for '.'.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // For the unique name ":1.42" and the token "quenvale3" the path ends in
    // "request/1_42/quenvale3".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
           token;
}

} // namespace

QString uniqueToken() {
    // Incremented without a lock, so callers must share one thread; the first token is
    // "quenvale1".
    static unsigned counter = 0;
    return QStringLiteral("quenvale%1").arg(++counter);
}

QDBusMessage portalCall(const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QString::fromLatin1(interface), QString::fromLatin1(method));
}

QVariant portalProperty(QDBusConnection& bus, const char* interface, const char* name,
                        std::chrono::milliseconds patience) {
    QDBusMessage get = portalCall("org.freedesktop.DBus.Properties", "Get");
    get.setArguments({QString::fromLatin1(interface), QString::fromLatin1(name)});
    const QDBusMessage reply = bus.call(get, QDBus::Block, int(patience.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get returns its value inside a variant; this takes off that one layer.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

void closePortalSession(const QString& sessionHandle) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), sessionHandle,
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
    // Blocks for up to five seconds and drops the reply, so the caller does not learn of a failed
    // close.
    QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

PortalRequest::PortalRequest(QDBusConnection bus, QDBusMessage message, QVariantMap options,
                             std::chrono::milliseconds patience, Done done)
    : bus_(std::move(bus)), done_(std::move(done)) {
    const QString token = uniqueToken();
    options.insert(QStringLiteral("handle_token"), token);
    // `message` must come without its options: they are appended here, after the token has
    // replaced any handle_token already in them.
    QList<QVariant> arguments = message.arguments();
    arguments.append(options);
    message.setArguments(arguments);

    path_ = requestPath(bus_, token);
    listen(true);
    // The watcher is a child of the request, so a reply that comes after the request's destruction
    // has nothing to call.
    auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(message, int(patience.count())), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, &PortalRequest::onReply);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        PortalResponse r;
        r.error = QStringLiteral("no answer from the portal in time");
        finish(std::move(r));
    });
    // The deadline covers the user's time in the dialog as well, not just the method reply.
    deadline_.start(patience);
}

PortalRequest::~PortalRequest() {
    if (finished_)
        return;
    listen(false);
    // Withdrawn while the desktop still holds it: its dialog goes with it. No answer is
    // awaited (the program may be ending).
    if (sent_)
        bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), path_,
                                                 QString::fromLatin1(kRequestInterface),
                                                 QStringLiteral("Close")));
}

void PortalRequest::listen(bool on) {
    // connect and disconnect must name the same path, signal and slot, so both go through here and
    // read path_ as it stands.
    const char* slot = SLOT(onResponse(uint, QVariantMap));
    if (on)
        bus_.connect(QString::fromLatin1(kPortalService), path_,
                     QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), this,
                     slot);
    else
        bus_.disconnect(QString::fromLatin1(kPortalService), path_,
                        QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), this,
                        slot);
}

void PortalRequest::onReply(QDBusPendingCallWatcher* watcher) {
    const QDBusMessage reply = watcher->reply();
    watcher->deleteLater();
    // The Response or the deadline can come before the method's reply, which then has nothing left
    // to tell.
    if (finished_)
        return;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        PortalResponse r;
        r.error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        finish(std::move(r));
        // No member may be touched after finish(), since the callback may have destroyed the
        // request.
        return;
    }
    sent_ = true;
    // Portals older than the handle_token rule put the request elsewhere.
    const QList<QVariant> out = reply.arguments();
    if (!out.isEmpty()) {
        const QString actual = out.first().value<QDBusObjectPath>().path();
        if (!actual.isEmpty() && actual != path_) {
            // Unsubscribe while path_ still holds the old path; the destructor's Close later goes
            // to the new one.
            listen(false);
            path_ = actual;
            listen(true);
        }
    }
}

void PortalRequest::onResponse(uint code, const QVariantMap& results) {
    PortalResponse r;
    // A cancelled request also arrives here: its code is nonzero while `error` stays empty.
    r.code = int(code);
    r.results = results;
    finish(std::move(r));
}

void PortalRequest::finish(PortalResponse response) {
    if (finished_)
        return;
    // Set before the callback runs, so that a destructor called from within it returns early.
    finished_ = true;
    deadline_.stop();
    listen(false);
    // The last thing done here: the caller may destroy the request in it.
    const Done done = std::move(done_);
    // Both the callback and the response are locals by now, so they outlive a request destroyed
    // during the call.
    done(response);
}

} // namespace platform::portal
