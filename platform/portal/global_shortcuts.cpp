// The hotkey provider over the GlobalShortcuts portal (global_shortcuts.h).
#include "platform/portal/global_shortcuts.h"

#include "platform/common/entry.h"
#include "platform/hotkey.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/shortcut_signals.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace platform::portal {

// One entry of the portal's a(sa{sv}) lists of shortcuts: its id and its properties
// ("description" and "preferred_trigger" asked for; "trigger_description" answered).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace platform::portal

Q_DECLARE_METATYPE(platform::portal::PortalShortcut)

namespace platform::portal {

namespace {

using namespace std::chrono_literals;

constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kSession = "org.freedesktop.portal.Session";
constexpr const char* kShortcutId = "capture";
constexpr const char* kShortcutDescription = "截图";

constexpr auto kStepPatience = 30s;
// A desktop may ask the user to confirm the binding in a dialog of its own.
constexpr auto kBindPatience = 5min;

QDBusMessage shortcutsCall(const char* method) {
    return portalCall(kGlobalShortcuts, method);
}

// The portal hands the session's handle out as a string or as an object path.
QString handleOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The desktop's words for the trigger it gave our shortcut in a(sa{sv}) lists of shortcuts
// (BindShortcuts' results, ShortcutsChanged); nullopt when it gave none.
std::optional<std::string> boundTrigger(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    for (const PortalShortcut& s : shortcuts) {
        const QString words = s.properties.value(QStringLiteral("trigger_description")).toString();
        if (s.id == QLatin1String(kShortcutId) && !words.isEmpty())
            return words.toStdString();
    }
    return std::nullopt;
}

// One registration: its portal session and what the desktop says the shortcut is bound to.
struct Registration {
    QString handle;
    std::optional<std::string> trigger;
};

void activated(const QString& session, const QString& shortcut);
void changed(const QString& session, const QVariant& shortcuts);
void closed(const QString& session);

// The registrations (hotkey id -> portal session), and the receiver of the portal's
// signals, while the provider is installed.
struct Shortcuts {
    std::map<int32_t, Registration> sessions;
    ShortcutSignals receiver{{activated, changed, closed}};

    Shortcuts() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                    QString::fromLatin1(kGlobalShortcuts), QStringLiteral("Activated"), &receiver,
                    SLOT(onActivated(QDBusMessage)));
        bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                    QString::fromLatin1(kGlobalShortcuts), QStringLiteral("ShortcutsChanged"),
                    &receiver, SLOT(onShortcutsChanged(QDBusMessage)));
    }
    ~Shortcuts() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.disconnect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                       QString::fromLatin1(kGlobalShortcuts), QStringLiteral("Activated"),
                       &receiver, SLOT(onActivated(QDBusMessage)));
        bus.disconnect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                       QString::fromLatin1(kGlobalShortcuts), QStringLiteral("ShortcutsChanged"),
                       &receiver, SLOT(onShortcutsChanged(QDBusMessage)));
        for (const auto& [id, registration] : sessions)
            forget(registration.handle, true);
    }
    Shortcuts(const Shortcuts&) = delete;
    Shortcuts& operator=(const Shortcuts&) = delete;

    // Listens for the desktop closing a session of ours.
    void watch(const QString& handle) {
        QDBusConnection::sessionBus().connect(
            QString::fromLatin1(kPortalService), handle, QString::fromLatin1(kSession),
            QStringLiteral("Closed"), &receiver, SLOT(onSessionClosed(QDBusMessage)));
    }
    // Stops listening to a session, and closes it unless the desktop did.
    void forget(const QString& handle, bool close) {
        QDBusConnection::sessionBus().disconnect(
            QString::fromLatin1(kPortalService), handle, QString::fromLatin1(kSession),
            QStringLiteral("Closed"), &receiver, SLOT(onSessionClosed(QDBusMessage)));
        if (close)
            closePortalSession(handle);
    }
    // The registration whose session this is; end() when none.
    std::map<int32_t, Registration>::iterator find(const QString& session) {
        return std::find_if(sessions.begin(), sessions.end(),
                            [&session](const auto& r) { return r.second.handle == session; });
    }
};

Shortcuts* live = nullptr;

// An activation of our shortcut in one of our sessions is a press of that hotkey.
void activated(const QString& session, const QString& shortcut) {
    if (!live || shortcut != QLatin1String(kShortcutId))
        return;
    const auto it = live->find(session);
    if (it != live->sessions.end())
        common::onHotkeyPressed(it->first);
}

// The user bound the shortcut anew in the desktop's settings (or unbound it).
void changed(const QString& session, const QVariant& shortcuts) {
    if (!live)
        return;
    const auto it = live->find(session);
    if (it == live->sessions.end())
        return;
    it->second.trigger = boundTrigger(shortcuts);
    common::onHotkeyRebound(it->first);
}

// The desktop ended the session: the shortcut is gone with it.
void closed(const QString& session) {
    if (!live)
        return;
    const auto it = live->find(session);
    if (it == live->sessions.end())
        return;
    const int32_t id = it->first;
    live->forget(session, false);
    live->sessions.erase(it);
    std::fprintf(stderr, "quenvale: the desktop closed the global shortcut's session\n");
    common::onHotkeyRebound(id);
}

// CreateSession with the shortcuts already in its options: desktops that follow an older
// draft of the portal (KDE Plasma 5.27) bind only what CreateSession names and ignore
// BindShortcuts' list. The new session's handle, or empty; `answer` keeps the results.
QString createSession(QDBusConnection& bus, const QList<PortalShortcut>& shortcuts,
                      QVariantMap& answer) {
    const QVariantMap options{{QStringLiteral("session_handle_token"), uniqueToken()},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
    const PortalResponse r =
        PortalRequest::call(bus, shortcutsCall("CreateSession"), options, kStepPatience);
    const QString handle = handleOf(r.results.value(QStringLiteral("session_handle")));
    answer = r.results;
    if (r.code == 0 && !handle.isEmpty())
        return handle;
    std::fprintf(stderr, "quenvale: the GlobalShortcuts portal's CreateSession failed: %s\n",
                 r.error.isEmpty() ? qPrintable(QString::number(r.code)) : qPrintable(r.error));
    if (!handle.isEmpty())
        closePortalSession(handle);
    return {};
}

bool registerShortcut(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    const QString preferred = preferredTrigger(modifiers, virtualKey);
    if (!live || id <= 0 || preferred.isEmpty() || live->sessions.contains(id))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QList<PortalShortcut> shortcuts{
        {QString::fromLatin1(kShortcutId),
         {{QStringLiteral("description"), QString::fromUtf8(kShortcutDescription)},
          {QStringLiteral("preferred_trigger"), preferred}}}};
    // A session of its own for each registration: a combination the desktop did not bind
    // leaves nothing behind, and the next one is asked for afresh.
    QVariantMap created;
    const QString handle = createSession(bus, shortcuts, created);
    if (handle.isEmpty())
        return false;
    // A desktop of the older draft has bound them already and says so in CreateSession's
    // answer; asking it again in BindShortcuts would only open its settings (Plasma 5.27
    // does, at every start). The others bind in BindShortcuts.
    std::optional<std::string> trigger = boundTrigger(created.value(QStringLiteral("shortcuts")));
    PortalResponse r;
    r.code = 0;
    if (!trigger) {
        QDBusMessage bind = shortcutsCall("BindShortcuts");
        bind.setArguments({QVariant::fromValue(QDBusObjectPath(handle)),
                           QVariant::fromValue(shortcuts), QString()});
        r = PortalRequest::call(bus, bind, {}, kBindPatience);
        trigger = boundTrigger(r.results.value(QStringLiteral("shortcuts")));
    }
    // The provider may have been taken away while the answer was awaited.
    if (r.code == 0 && live && trigger) {
        live->sessions.emplace(id, Registration{handle, trigger});
        live->watch(handle);
        return true;
    }
    std::fprintf(stderr, "quenvale: the desktop did not bind the shortcut %s (%s)\n",
                 qPrintable(preferred),
                 r.error.isEmpty() ? qPrintable(QStringLiteral("response %1").arg(r.code))
                                   : qPrintable(r.error));
    closePortalSession(handle);
    return false;
}

bool unregisterShortcut(int32_t id) {
    if (!live)
        return false;
    const auto it = live->sessions.find(id);
    if (it == live->sessions.end())
        return false;
    live->forget(it->second.handle, true);
    live->sessions.erase(it);
    return true;
}

// The desktop's words for the combination it bound; nullopt once it withdrew it.
std::optional<std::string> shortcutTrigger(int32_t id) {
    if (!live)
        return std::nullopt;
    const auto it = live->sessions.find(id);
    if (it == live->sessions.end())
        return std::nullopt;
    return it->second.trigger;
}

const session::HotkeyProvider kPortalShortcuts{"portal", registerShortcut, unregisterShortcut,
                                               shortcutTrigger};

} // namespace

QString preferredTrigger(uint32_t modifiers, uint32_t virtualKey) {
    QString key;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        key = QChar(char16_t(virtualKey - 'A' + 'a'));
    else if (virtualKey >= '0' && virtualKey <= '9')
        key = QChar(char16_t(virtualKey));
    if (key.isEmpty() || (modifiers & ~(kModControl | kModAlt)) != 0)
        return {};
    QString trigger;
    if (modifiers & kModControl)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & kModAlt)
        trigger += QStringLiteral("ALT+");
    return trigger + key;
}

PortalShortcuts::PortalShortcuts() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (live || !bus.isConnected() ||
        !portalProperty(bus, kGlobalShortcuts, "version", kStepPatience).isValid())
        return;
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    live = new Shortcuts;
    previous_ = session::installedHotkeys();
    session::installHotkeys(&kPortalShortcuts);
    installed_ = true;
}

PortalShortcuts::~PortalShortcuts() {
    if (!installed_)
        return;
    session::installHotkeys(previous_);
    delete live;
    live = nullptr;
}

} // namespace platform::portal
