// The receiver of the GlobalShortcuts portal's signals (a QtDBus connection needs a slot of
// a QObject): each is handed to a plain function with plain values.
#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

namespace platform::portal {

class ShortcutSignals : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        // Activated: a shortcut of a session was pressed.
        void (*activated)(const QString& sessionHandle, const QString& shortcutId) = nullptr;
        // ShortcutsChanged: the desktop bound a session's shortcuts anew (the a(sa{sv}) list).
        void (*changed)(const QString& sessionHandle, const QVariant& shortcuts) = nullptr;
        // Session.Closed: the desktop closed a session.
        void (*closed)(const QString& sessionHandle) = nullptr;
    };
    explicit ShortcutSignals(Handlers handlers) : handlers_(handlers) {}

public slots:
    void onActivated(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() >= 2)
            handlers_.activated(arguments.at(0).value<QDBusObjectPath>().path(),
                                arguments.at(1).toString());
    }
    void onShortcutsChanged(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() >= 2)
            handlers_.changed(arguments.at(0).value<QDBusObjectPath>().path(), arguments.at(1));
    }
    void onSessionClosed(const QDBusMessage& message) { handlers_.closed(message.path()); }

private:
    Handlers handlers_;
};

} // namespace platform::portal
