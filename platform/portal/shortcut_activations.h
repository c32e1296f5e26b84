// The receiver of the GlobalShortcuts portal's Activated signal (a QtDBus connection needs a
// slot of a QObject): each activation is handed to a plain function with the session's
// handle and the shortcut's id.
#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

namespace platform::portal {

class ShortcutActivations : public QObject {
    Q_OBJECT
public:
    using Handler = void (*)(const QString& sessionHandle, const QString& shortcutId);
    explicit ShortcutActivations(Handler handler) : handler_(handler) {}

public slots:
    void onActivated(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() >= 2)
            handler_(arguments.at(0).value<QDBusObjectPath>().path(), arguments.at(1).toString());
    }

private:
    Handler handler_;
};

} // namespace platform::portal
