// The session choice is a function of four environment variables: each row is one
// environment and the session it must give.
#include "platform/linux/session_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using platform::session::chooseSession;
using platform::session::SessionKind;

struct Row {
    const char* what;
    // A name missing from the map is handed out as a null pointer, while a name mapped to "" is
    // handed out as an empty string. The rows can therefore test an unset and an empty variable
    // separately.
    std::map<std::string, std::string> environment;
    SessionKind expected;
};

TEST(SessionChoice, TableOfEnvironments) {
    // Together the rows fix an order of precedence: a non-empty forced value wins or is Invalid,
    // then a named Wayland socket, then the session type wayland, then DISPLAY. The forced value
    // is compared by exact case, so "X11" is Invalid, and it is not checked against the displays
    // present.
    const Row rows[] = {
        {"nothing set", {}, SessionKind::NoDisplay},
        {"X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, SessionKind::X11},
        {"X display alone", {{"DISPLAY", ":1"}}, SessionKind::X11},
        {"Wayland socket alone", {{"WAYLAND_DISPLAY", "wayland-1"}}, SessionKind::Wayland},
        {"Wayland with XWayland's DISPLAY",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         SessionKind::Wayland},
        {"session type wayland, XWayland's DISPLAY, no socket named",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
         SessionKind::Wayland},
        {"session type x11 but a Wayland socket", // a nested compositor in an X11 session
         {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}},
         SessionKind::Wayland},
        {"empty values count as unset",
         {{"WAYLAND_DISPLAY", ""}, {"QUENVALE_PLATFORM", ""}, {"DISPLAY", ":0"}},
         SessionKind::X11},
        {"session type tty", {{"XDG_SESSION_TYPE", "tty"}}, SessionKind::NoDisplay},
        {"forced x11 in a Wayland session",
         {{"QUENVALE_PLATFORM", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         SessionKind::X11},
        {"forced x11 without any display", {{"QUENVALE_PLATFORM", "x11"}}, SessionKind::X11},
        {"forced wayland on an X11 session",
         {{"QUENVALE_PLATFORM", "wayland"}, {"DISPLAY", ":0"}},
         SessionKind::Wayland},
        {"forced value in capitals", {{"QUENVALE_PLATFORM", "X11"}}, SessionKind::Invalid},
        {"forced unknown value",
         {{"QUENVALE_PLATFORM", "portal"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         SessionKind::Invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Collects the names that were asked for. The loop after the call looks only at the names,
        // not at how often each was read, so a variable may be read twice but a fifth variable
        // fails the row.
        std::map<std::string, int> reads;
        // The returned pointer belongs to the row's map, which is not changed during the call and
        // outlives it.
        const SessionKind kind = chooseSession([&](const char* name) -> const char* {
            ++reads[name];
            const auto it = row.environment.find(name);
            return it == row.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(kind, row.expected) << platform::session::sessionName(kind);
        // Nothing but these four decides.
        for (const auto& [name, count] : reads)
            EXPECT_TRUE(name == "QUENVALE_PLATFORM" || name == "WAYLAND_DISPLAY" ||
                        name == "XDG_SESSION_TYPE" || name == "DISPLAY")
                << name;
    }
}

// The capture: each row is an environment, the session and whether the compositor offers
// the wlroots screen copy.
TEST(CaptureChoice, TableOfSessions) {
    using platform::session::CaptureKind;
    // The wlroots flag stands in for what a compositor would announce, so no compositor is needed
    // to test the choice.
    struct CaptureRow {
        const char* what;
        std::map<std::string, std::string> environment;
        SessionKind session;
        bool wlroots;
        CaptureKind expected;
    };
    // A forced value is looked at first, whatever the session. Without one, an X11 session keeps
    // CaptureKind::Session. On Wayland a GNOME or KDE desktop takes the portal even if wlroots is
    // true, and the other desktops follow the flag. The desktop name is matched as a whole entry
    // of a colon-separated list: "ubuntu:GNOME" counts as GNOME, "GNOME-Flashback-x" does not.
    const CaptureRow rows[] = {
        {"sway",
         {{"XDG_CURRENT_DESKTOP", "sway"}},
         SessionKind::Wayland,
         true,
         CaptureKind::Session},
        {"GNOME",
         {{"XDG_CURRENT_DESKTOP", "GNOME"}},
         SessionKind::Wayland,
         false,
         CaptureKind::Portal},
        {"Ubuntu's GNOME",
         {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
         SessionKind::Wayland,
         false,
         CaptureKind::Portal},
        {"KDE even with a wlroots-like screen copy",
         {{"XDG_CURRENT_DESKTOP", "KDE"}},
         SessionKind::Wayland,
         true,
         CaptureKind::Portal},
        {"a name that only contains GNOME",
         {{"XDG_CURRENT_DESKTOP", "GNOME-Flashback-x"}},
         SessionKind::Wayland,
         true,
         CaptureKind::Session},
        {"unknown compositor without the wlroots screen copy",
         {},
         SessionKind::Wayland,
         false,
         CaptureKind::Portal},
        {"X11 GNOME keeps the X capture",
         {{"XDG_CURRENT_DESKTOP", "GNOME"}},
         SessionKind::X11,
         false,
         CaptureKind::Session},
        {"forced portal on X11",
         {{"QUENVALE_CAPTURE", "portal"}},
         SessionKind::X11,
         false,
         CaptureKind::Portal},
        {"forced portal on sway",
         {{"QUENVALE_CAPTURE", "portal"}},
         SessionKind::Wayland,
         true,
         CaptureKind::Portal},
        {"forced unknown value",
         {{"QUENVALE_CAPTURE", "pipewire"}},
         SessionKind::Wayland,
         true,
         CaptureKind::Invalid},
        {"empty value counts as unset",
         {{"QUENVALE_CAPTURE", ""}},
         SessionKind::Wayland,
         true,
         CaptureKind::Session},
    };
    for (const CaptureRow& row : rows) {
        SCOPED_TRACE(row.what);
        // The lookup follows the same rule as in the session test: null for a missing name, the
        // stored text otherwise, even when that is empty.
        const CaptureKind kind = platform::session::chooseCapture(
            [&](const char* name) -> const char* {
                const auto it = row.environment.find(name);
                return it == row.environment.end() ? nullptr : it->second.c_str();
            },
            row.session, row.wlroots);
        // Compared as integers, so a failure prints the two enumerators' numbers.
        EXPECT_EQ(int(kind), int(row.expected));
    }
}

} // namespace
