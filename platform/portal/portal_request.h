// One call of a desktop portal that answers through a Request object. The Response signal of
// the request's path is listened to before the call is made (so an answer that comes at once
// is not lost); the answer, the call's error or the deadline then continues the caller's
// sequence from the program's own event loop. Nothing waits: the user may take minutes in
// the desktop's dialog while the program goes on, and a close in the meantime simply
// destroys the request.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>

class QDBusPendingCallWatcher;

namespace platform::portal {

struct PortalResponse {
    // 0 granted, 1 cancelled by the user, 2 other end; -1 no answer before the deadline or
    // the call failed.
    int code = -1;
    QVariantMap results;
    QString error; // the D-Bus error of a failed call, or why no answer came
};

class PortalRequest : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const PortalResponse&)>;

    // Sends `message` (a portal call; `options`, its last argument, gets the request's
    // handle_token). `done` runs once, from the event loop, and may destroy the request.
    PortalRequest(QDBusConnection bus, QDBusMessage message, QVariantMap options,
                  std::chrono::milliseconds patience, Done done);
    // A request still waiting is withdrawn: `done` never runs, and the desktop is asked to
    // close it (a dialog it shows goes away).
    ~PortalRequest() override;
    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;

private slots:
    void onResponse(uint code, const QVariantMap& results);

private:
    void onReply(QDBusPendingCallWatcher* watcher);
    void listen(bool on);
    void finish(PortalResponse response);

    QDBusConnection bus_;
    QString path_;
    QTimer deadline_;
    Done done_;
    bool sent_ = false; // the portal took the call (the Request object exists)
    bool finished_ = false;
};

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// A method call of one of the portal's interfaces on kPortalPath.
QDBusMessage portalCall(const char* interface, const char* method);

// A token unique within this process, for handle_token and session_handle_token.
QString uniqueToken();

// A property of one of the portal's interfaces on /org/freedesktop/portal/desktop; an invalid
// variant when the portal does not offer that interface. The portal answers properties
// itself, at once: the call blocks without running the event loop.
QVariant portalProperty(QDBusConnection& bus, const char* interface, const char* name,
                        std::chrono::milliseconds patience);

// Closes a portal session (org.freedesktop.portal.Session.Close on its handle).
void closePortalSession(const QString& sessionHandle);

} // namespace platform::portal
