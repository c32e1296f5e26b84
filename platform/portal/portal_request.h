// One call of a desktop portal that answers through a Request object: the Response signal
// of the request's path is listened to before the call is made (so an answer that comes
// at once is not lost), then waited for in a nested event loop with a deadline, or until the
// main window, open when the wait began, is closed.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <chrono>

namespace platform::portal {

struct PortalResponse {
    // 0 granted, 1 cancelled by the user, 2 other end; -1 no answer before the deadline or
    // the call failed.
    int code = -1;
    QVariantMap results;
    QString error; // the D-Bus error of a failed call
    // The main window was closed while the answer was awaited (the wait ends then).
    bool abandoned = false;
};

class PortalRequest : public QObject {
    Q_OBJECT
public:
    // `message` is the portal call; `options` its last argument, into which the request's
    // handle_token is put.
    static PortalResponse call(QDBusConnection bus, QDBusMessage message, QVariantMap options,
                               std::chrono::milliseconds patience);

signals:
    void answered();

private slots:
    void onResponse(uint code, const QVariantMap& results);

private:
    PortalResponse response_;
    bool answered_ = false;
};

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// A method call of one of the portal's interfaces on kPortalPath.
QDBusMessage portalCall(const char* interface, const char* method);

// A token unique within this process, for handle_token and session_handle_token.
QString uniqueToken();

// A property of one of the portal's interfaces on /org/freedesktop/portal/desktop; an invalid
// variant when the portal does not offer that interface.
QVariant portalProperty(QDBusConnection& bus, const char* interface, const char* name,
                        std::chrono::milliseconds patience);

// Closes a portal session (org.freedesktop.portal.Session.Close on its handle).
void closePortalSession(const QString& sessionHandle);

} // namespace platform::portal
