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
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// (BindShortcuts' results, ShortcutsChanged); nullopt when it gave none. A shortcut listed
// with no trigger is not bound: KDE Plasma 6.7 lists one the user refused that way.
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

// One registration: its portal session, what the desktop says the shortcut is bound to, and
// the request still awaiting the desktop's answer (none once it is bound).
struct Registration {
    QString handle;
    std::optional<std::string> trigger;
    std::unique_ptr<PortalRequest> request;
};

void activated(const QString& session, const QString& shortcut);
void changed(const QString& session, const QVariant& shortcuts);
void closed(const QString& session);

// The registrations (hotkey id -> portal session), and the receiver of the portal's
// signals, while the provider is installed.
struct Shortcuts {
    std::map<int32_t, Registration> sessions;
    // Whether a shortcut the desktop has kept from an earlier start is taken as it is, without
    // asking to bind it again (see askToBind).
    bool takeKeptShortcuts = false;
    // Requests that have answered: each is still running its answer when it is retired.
    std::vector<std::unique_ptr<PortalRequest>> answered;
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
        for (auto& [id, registration] : sessions) {
            registration.request.reset(); // withdrawn, with any dialog of the desktop's
            if (!registration.handle.isEmpty())
                forget(registration.handle, true);
        }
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
        return std::find_if(sessions.begin(), sessions.end(), [&session](const auto& r) {
            return !r.second.handle.isEmpty() && r.second.handle == session;
        });
    }
    // The registration's request has answered: it is kept until the provider goes.
    void retire(Registration& registration) {
        if (registration.request)
            answered.push_back(std::move(registration.request));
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

// The shortcut asked for, with `preferred` as its trigger.
QList<PortalShortcut> shortcutList(const QString& preferred) {
    return {{QString::fromLatin1(kShortcutId),
             {{QStringLiteral("description"), QString::fromUtf8(kShortcutDescription)},
              {QStringLiteral("preferred_trigger"), preferred}}}};
}

// The registration `id` still waiting for the desktop; nullptr once it went.
Registration* waiting(int32_t id) {
    if (!live)
        return nullptr;
    const auto it = live->sessions.find(id);
    return it == live->sessions.end() ? nullptr : &it->second;
}

// The desktop bound the shortcut: its presses count from now on.
void bind(int32_t id, Registration& registration, std::string trigger) {
    live->retire(registration);
    registration.trigger = std::move(trigger);
    live->watch(registration.handle);
    common::onHotkeyRebound(id);
}

// The desktop did not bind it: its session goes, and the core may ask for another key.
void refuse(int32_t id, Registration& registration, const QString& preferred,
            const PortalResponse& r) {
    std::fprintf(stderr, "quenvale: the desktop did not bind the shortcut %s (%s)\n",
                 qPrintable(preferred),
                 r.error.isEmpty() ? qPrintable(QStringLiteral("response %1").arg(r.code))
                                   : qPrintable(r.error));
    live->retire(registration);
    if (!registration.handle.isEmpty())
        closePortalSession(registration.handle);
    live->sessions.erase(id);
    common::onHotkeyRefused(id);
}

// BindShortcuts' answer. What it carries decides, not its code: GNOME 48 answers 2 ("other
// end") every time, together with the shortcuts it bound, which then work. An answer that
// names no trigger of ours is a refusal, whatever its code.
void answeredBind(int32_t id, const QString& preferred, const PortalResponse& r) {
    Registration* registration = waiting(id);
    if (!registration)
        return;
    std::optional<std::string> trigger = boundTrigger(r.results.value(QStringLiteral("shortcuts")));
    if (trigger)
        bind(id, *registration, std::move(*trigger));
    else
        refuse(id, *registration, preferred, r);
}

// BindShortcuts: the desktop binds the shortcut, perhaps after a dialog of its own.
void askToBind(int32_t id, const QString& preferred, Registration& registration) {
    live->retire(registration);
    QDBusMessage call = shortcutsCall("BindShortcuts");
    call.setArguments({QVariant::fromValue(QDBusObjectPath(registration.handle)),
                       QVariant::fromValue(shortcutList(preferred)), QString()});
    registration.request = std::make_unique<PortalRequest>(
        QDBusConnection::sessionBus(), call, QVariantMap(), kBindPatience,
        [id, preferred](const PortalResponse& answer) { answeredBind(id, preferred, answer); });
}

// ListShortcuts' answer: a shortcut the desktop kept from an earlier start, bound to a
// trigger, is taken as it is; else it is bound now.
void answeredList(int32_t id, const QString& preferred, const PortalResponse& r) {
    Registration* registration = waiting(id);
    if (!registration)
        return;
    if (std::optional<std::string> trigger =
            boundTrigger(r.results.value(QStringLiteral("shortcuts")))) {
        bind(id, *registration, std::move(*trigger));
        return;
    }
    askToBind(id, preferred, *registration);
}

// CreateSession's answer. A desktop of the older draft of the portal (KDE Plasma 5.27) binds
// only what CreateSession names, ignores BindShortcuts' list, and says in this answer what it
// bound; asking it again in BindShortcuts would only open its settings (Plasma 5.27 does, at
// every start). The others bind in BindShortcuts, perhaps after a dialog of their own.
void answeredCreate(int32_t id, const QString& preferred, const PortalResponse& r) {
    Registration* registration = waiting(id);
    if (!registration)
        return;
    registration->handle = handleOf(r.results.value(QStringLiteral("session_handle")));
    if (r.code != 0 || registration->handle.isEmpty()) {
        std::fprintf(stderr, "quenvale: the GlobalShortcuts portal's CreateSession failed: %s\n",
                     r.error.isEmpty() ? qPrintable(QString::number(r.code)) : qPrintable(r.error));
        refuse(id, *registration, preferred, r);
        return;
    }
    if (std::optional<std::string> trigger =
            boundTrigger(r.results.value(QStringLiteral("shortcuts")))) {
        bind(id, *registration, std::move(*trigger));
        return;
    }
    if (live->takeKeptShortcuts) {
        live->retire(*registration);
        QDBusMessage call = shortcutsCall("ListShortcuts");
        call.setArguments({QVariant::fromValue(QDBusObjectPath(registration->handle))});
        registration->request = std::make_unique<PortalRequest>(
            QDBusConnection::sessionBus(), call, QVariantMap(), kStepPatience,
            [id, preferred](const PortalResponse& answer) { answeredList(id, preferred, answer); });
        return;
    }
    askToBind(id, preferred, *registration);
}

// Taken at once; the desktop's answer comes later (onHotkeyRebound names what it bound,
// onHotkeyRefused tells a refusal). A session of its own for each registration: a
// combination the desktop did not bind leaves nothing behind, and the next one is asked for
// afresh. The shortcuts go into CreateSession's options as well (see answeredCreate).
bool registerShortcut(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    const QString preferred = preferredTrigger(modifiers, virtualKey);
    if (!live || id <= 0 || preferred.isEmpty() || live->sessions.contains(id))
        return false;
    const QVariantMap options{
        {QStringLiteral("session_handle_token"), uniqueToken()},
        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcutList(preferred))}};
    live->sessions[id].request = std::make_unique<PortalRequest>(
        QDBusConnection::sessionBus(), shortcutsCall("CreateSession"), options, kStepPatience,
        [id, preferred](const PortalResponse& r) { answeredCreate(id, preferred, r); });
    return true;
}

bool unregisterShortcut(int32_t id) {
    if (!live)
        return false;
    const auto it = live->sessions.find(id);
    if (it == live->sessions.end())
        return false;
    if (!it->second.handle.isEmpty())
        live->forget(it->second.handle, true);
    live->sessions.erase(it); // a request still waiting is withdrawn
    return true;
}

// The desktop's words for the combination it bound; nullopt once it withdrew it; empty while
// its answer is awaited (the texts keep naming the combination asked for).
std::optional<std::string> shortcutTrigger(int32_t id) {
    if (!live)
        return std::nullopt;
    const auto it = live->sessions.find(id);
    if (it == live->sessions.end())
        return std::nullopt;
    if (it->second.request && !it->second.trigger)
        return std::string();
    return it->second.trigger;
}

const session::HotkeyProvider kPortalShortcuts{"portal", registerShortcut, unregisterShortcut,
                                               shortcutTrigger};

} // namespace

// The registrations and the signal receiver, reached by the provider's functions through
// `live` while the object lives.
struct PortalShortcuts::State : Shortcuts {};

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
    if (live || !bus.isConnected())
        return;
    const QVariant version = portalProperty(bus, kGlobalShortcuts, "version", kStepPatience);
    if (!version.isValid())
        return;
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    state_ = std::make_unique<State>();
    // KDE Plasma 6.0 to 6.4 (GlobalShortcuts version 1) open their shortcut settings at every
    // BindShortcuts, and serve the shortcuts they kept from an earlier start without one: a
    // kept shortcut is taken as it is there. Plasma 6.5 and later (version 2) bind a kept one
    // again without a word, and other desktops are asked as the portal says.
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    state_->takeKeptShortcuts = version.toUInt() == 1 && desktops &&
                                QString::fromUtf8(desktops)
                                    .split(QLatin1Char(':'))
                                    .contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
    live = state_.get();
}

PortalShortcuts::~PortalShortcuts() {
    if (state_)
        live = nullptr;
}

const session::HotkeyProvider* PortalShortcuts::provider() const {
    return state_ ? &kPortalShortcuts : nullptr;
}

} // namespace platform::portal
