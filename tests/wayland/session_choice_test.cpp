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
    std::map<std::string, std::string> environment;
    SessionKind expected;
};

TEST(SessionChoice, TableOfEnvironments) {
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
        std::map<std::string, int> reads;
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

} // namespace
