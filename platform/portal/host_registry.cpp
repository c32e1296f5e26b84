// Telling the portal the program's application id (host_registry.h).
#include "platform/portal/host_registry.h"

#include "platform/portal/portal_request.h"

#include <QDBusMessage>

namespace platform::portal {

namespace {

constexpr int kPatienceMs = 10000;

// What an error answer of Register means.
Registration registrationOutcome(const QString& errorName, const QString& errorMessage) {
    // A frontend without the interface, or no portal on the bus.
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return Registration::NoRegistry;
    // Told once already on this connection: by the toolkit, with the same id (the caller
    // makes sure no portal call of its own came first).
    if (errorMessage.contains(QLatin1String("already associated"), Qt::CaseInsensitive))
        return Registration::AlreadyTold;
    return Registration::Refused;
}

} // namespace

RegistrationResult registerApplication(QDBusConnection& bus, const QString& appId) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call.setArguments({appId, QVariantMap()});
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPatienceMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Registration::Registered, {}};
    return {registrationOutcome(reply.errorName(), reply.errorMessage()),
            reply.errorName() + QStringLiteral(": ") + reply.errorMessage()};
}

} // namespace platform::portal
