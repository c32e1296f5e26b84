// The hotkey provider over the GlobalShortcuts portal (global_shortcuts.h).
#include "platform/portal/global_shortcuts.h"

#include "platform/common/entry.h"
#include "platform/hotkey.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/shortcut_activations.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <chrono>
#include <cstdio>
#include <map>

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

// Whether BindShortcuts' results list our shortcut with a trigger the desktop gave it.
bool shortcutBound(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>())
        return false;
    const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    for (const PortalShortcut& s : shortcuts)
        if (s.id == QLatin1String(kShortcutId) &&
            !s.properties.value(QStringLiteral("trigger_description")).toString().isEmpty())
            return true;
    return false;
}

// The registrations (hotkey id -> portal session), and the receiver of the portal's
// Activated signal, while the provider is installed.
struct Shortcuts {
    std::map<int32_t, QString> sessions;
    ShortcutActivations activations{&onActivated};

    Shortcuts() {
        QDBusConnection::sessionBus().connect(
            QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
            QString::fromLatin1(kGlobalShortcuts), QStringLiteral("Activated"), &activations,
            SLOT(onActivated(QDBusMessage)));
    }
    ~Shortcuts() {
        QDBusConnection::sessionBus().disconnect(
            QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
            QString::fromLatin1(kGlobalShortcuts), QStringLiteral("Activated"), &activations,
            SLOT(onActivated(QDBusMessage)));
        for (const auto& [id, handle] : sessions)
            closePortalSession(handle);
    }
    Shortcuts(const Shortcuts&) = delete;
    Shortcuts& operator=(const Shortcuts&) = delete;

    // An activation of our shortcut in one of our sessions is a press of that hotkey.
    static void onActivated(const QString& session, const QString& shortcut);
};

Shortcuts* live = nullptr;

void Shortcuts::onActivated(const QString& session, const QString& shortcut) {
    if (!live || shortcut != QLatin1String(kShortcutId))
        return;
    for (const auto& [id, handle] : live->sessions)
        if (handle == session) {
            common::onHotkeyPressed(id);
            return;
        }
}

// CreateSession; the new session's handle, or empty.
QString createSession(QDBusConnection& bus) {
    const QVariantMap options{{QStringLiteral("session_handle_token"), uniqueToken()}};
    const PortalResponse r =
        PortalRequest::call(bus, shortcutsCall("CreateSession"), options, kStepPatience);
    const QString handle = handleOf(r.results.value(QStringLiteral("session_handle")));
    if (r.code == 0 && !handle.isEmpty())
        return handle;
    std::fprintf(stderr, "quenvale: the GlobalShortcuts portal's CreateSession failed: %s\n",
                 r.error.isEmpty() ? qPrintable(QString::number(r.code)) : qPrintable(r.error));
    if (!handle.isEmpty())
        closePortalSession(handle);
    return {};
}

bool registerShortcut(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    const QString trigger = preferredTrigger(modifiers, virtualKey);
    if (!live || id <= 0 || trigger.isEmpty() || live->sessions.contains(id))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A session of its own for each registration: a combination the desktop did not bind
    // leaves nothing behind, and the next one is asked for afresh.
    const QString handle = createSession(bus);
    if (handle.isEmpty())
        return false;
    const QList<PortalShortcut> shortcuts{
        {QString::fromLatin1(kShortcutId),
         {{QStringLiteral("description"), QString::fromUtf8(kShortcutDescription)},
          {QStringLiteral("preferred_trigger"), trigger}}}};
    QDBusMessage bind = shortcutsCall("BindShortcuts");
    bind.setArguments(
        {QVariant::fromValue(QDBusObjectPath(handle)), QVariant::fromValue(shortcuts), QString()});
    const PortalResponse r = PortalRequest::call(bus, bind, {}, kBindPatience);
    // The provider may have been taken away while the answer was awaited.
    if (r.code == 0 && live && shortcutBound(r.results.value(QStringLiteral("shortcuts")))) {
        live->sessions.emplace(id, handle);
        return true;
    }
    std::fprintf(stderr, "quenvale: the desktop did not bind the shortcut %s (%s)\n",
                 qPrintable(trigger),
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
    closePortalSession(it->second);
    live->sessions.erase(it);
    return true;
}

const session::HotkeyProvider kPortalShortcuts{"portal", registerShortcut, unregisterShortcut};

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
