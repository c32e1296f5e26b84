// Calls of portals that answer through a Request object (portal_request.h).
#include "platform/portal/portal_request.h"

#include "platform/common/entry.h"

#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

namespace platform::portal {

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The path the portal gives the request: /org/freedesktop/portal/desktop/request/SENDER/TOKEN
// with the caller's unique name without its colon and with '_' for '.'.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
           token;
}

} // namespace

QString uniqueToken() {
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
    return reply.arguments().first().value<QDBusVariant>().variant();
}

void closePortalSession(const QString& sessionHandle) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), sessionHandle,
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

PortalResponse PortalRequest::call(QDBusConnection bus, QDBusMessage message, QVariantMap options,
                                   std::chrono::milliseconds patience) {
    PortalRequest request;
    const QString token = uniqueToken();
    options.insert(QStringLiteral("handle_token"), token);
    QList<QVariant> arguments = message.arguments();
    arguments.append(options);
    message.setArguments(arguments);

    const char* slot = SLOT(onResponse(uint, QVariantMap));
    QString path = requestPath(bus, token);
    bus.connect(QString::fromLatin1(kPortalService), path, QString::fromLatin1(kRequestInterface),
                QStringLiteral("Response"), &request, slot);
    const QDBusMessage reply = bus.call(message, QDBus::Block, int(patience.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        bus.disconnect(QString::fromLatin1(kPortalService), path,
                       QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), &request,
                       slot);
        request.response_.error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        return request.response_;
    }
    // Portals older than the handle_token rule put the request elsewhere.
    const QList<QVariant> out = reply.arguments();
    if (!out.isEmpty()) {
        const QString actual = out.first().value<QDBusObjectPath>().path();
        if (!actual.isEmpty() && actual != path) {
            bus.disconnect(QString::fromLatin1(kPortalService), path,
                           QString::fromLatin1(kRequestInterface), QStringLiteral("Response"),
                           &request, slot);
            path = actual;
            bus.connect(QString::fromLatin1(kPortalService), path,
                        QString::fromLatin1(kRequestInterface), QStringLiteral("Response"),
                        &request, slot);
        }
    }
    // Closing the window ends every event loop (platform/qt); the wait ends with it.
    const bool windowWasOpen = common::mainWindowOpen();
    const auto windowClosed = [windowWasOpen] {
        return windowWasOpen && !common::mainWindowOpen();
    };
    if (!request.answered_) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&request, &PortalRequest::answered, &loop, &QEventLoop::quit);
        deadline.start(patience);
        while (!request.answered_ && deadline.isActive() && !windowClosed())
            loop.exec();
    }
    bus.disconnect(QString::fromLatin1(kPortalService), path,
                   QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), &request,
                   slot);
    if (!request.answered_ && windowClosed()) {
        request.response_.abandoned = true;
        request.response_.error = QStringLiteral("the window was closed before the answer");
    } else if (!request.answered_) {
        request.response_.error = QStringLiteral("no answer from the portal in time");
    }
    return request.response_;
}

void PortalRequest::onResponse(uint code, const QVariantMap& results) {
    if (answered_)
        return;
    answered_ = true;
    response_.code = int(code);
    response_.results = results;
    emit answered();
}

} // namespace platform::portal
