// The program's application id told to the desktop portal (org.freedesktop.host.portal.Registry,
// xdg-desktop-portal 1.20 and later). A program that is not sandboxed is otherwise known to the
// portal only by the systemd unit it runs in, which a program started from a terminal or a
// script does not have; and portals that bind something to the program (GlobalShortcuts) then
// refuse it ("An app id is required", xdg-desktop-portal 1.22) or its shortcut (GNOME 48).
// The id must be the base name of an installed desktop file whose program exists, and it is
// taken only before any other portal call of the same bus connection.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace platform::portal {

enum class Registration {
    Registered,  // the portal knows the program by the id now
    AlreadyTold, // the connection had an id before (the toolkit told it, Qt 6.11 does)
    NoRegistry,  // a portal older than the registry (1.16 on Debian 12), or none at all
    Refused,     // the portal refused the id: no desktop file of that name, most likely
};

struct RegistrationResult {
    Registration outcome = Registration::NoRegistry;
    QString error; // the portal's error, where it gave one
};

// Register(appId) on `bus`, waiting for the portal's answer (it answers itself, at once).
RegistrationResult registerApplication(QDBusConnection& bus, const QString& appId);

} // namespace platform::portal
