// Keys and a pointer for the KDE end-to-end tests: KWin's fake input device, alive as long as
// this process and driven by lines on stdin, since a headless KWin has no keyboard or mouse.
//
//     qv_kde_fake_input             prints "ready" once the seat has a pointer and a keyboard,
//                                   then reads:
//       move X Y                    the pointer to the point (X, Y) of the desktop
//       press BUTTON | release BUTTON | click BUTTON     BUTTON: left, right or middle
//       key COMBO...                each COMBO (ctrl+alt+j, Return, Escape, Down, ...) pressed
//                                   in turn: its keys down in order, then up in reverse
//       type TEXT                   the rest of the line, typed on a US keyboard (ASCII)
//       quit
// After each command it waits until the compositor has handled it and prints "done N" (N
// counts the commands), or "error N: TEXT" for a line it does not understand.
//
// KWin lets any client in only when it runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1. The
// device is made once and kept: a client binds the seat's pointer and keyboard only after the
// seat announces them, which a device made and removed around one click would not see.
#include "fake-input-client-protocol.h"

#include "tests/e2e/wayland/input_client.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DisplayDeleter {
    void operator()(wl_display* d) const { wl_display_disconnect(d); }
};
struct RegistryDeleter {
    void operator()(wl_registry* r) const { wl_registry_destroy(r); }
};
struct SeatDeleter {
    void operator()(wl_seat* s) const { wl_seat_destroy(s); }
};
struct FakeInputDeleter {
    void operator()(org_kde_kwin_fake_input* f) const { org_kde_kwin_fake_input_destroy(f); }
};

struct Globals {
    std::unique_ptr<wl_seat, SeatDeleter> seat;
    std::unique_ptr<org_kde_kwin_fake_input, FakeInputDeleter> input;
    uint32_t capabilities = 0;
};

void seatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<Globals*>(data)->capabilities = capabilities;
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

// keyboard_key came with version 4; nothing newer is used.
constexpr uint32_t kVersion = 4;

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat.reset(
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
        wl_seat_add_listener(globals->seat.get(), &kSeatListener, globals);
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
               version >= kVersion) {
        globals->input.reset(static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kVersion)));
    }
}
void registryGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// Key names (case does not matter) and their evdev codes; a number of two or more digits is
// an evdev code itself (a single digit is that digit's key).
const std::map<std::string, uint32_t>& keyNames() {
    static const std::map<std::string, uint32_t> names = [] {
        std::map<std::string, uint32_t> n{
            {"ctrl", KEY_LEFTCTRL},
            {"control", KEY_LEFTCTRL},
            {"alt", KEY_LEFTALT},
            {"shift", KEY_LEFTSHIFT},
            {"meta", KEY_LEFTMETA},
            {"super", KEY_LEFTMETA},
            {"return", KEY_ENTER},
            {"enter", KEY_ENTER},
            {"escape", KEY_ESC},
            {"esc", KEY_ESC},
            {"tab", KEY_TAB},
            {"space", KEY_SPACE},
            {"backspace", KEY_BACKSPACE},
            {"delete", KEY_DELETE},
            {"home", KEY_HOME},
            {"end", KEY_END},
            {"up", KEY_UP},
            {"down", KEY_DOWN},
            {"left", KEY_LEFT},
            {"right", KEY_RIGHT},
            {"menu", KEY_COMPOSE},
        };
        const uint32_t letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                    KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                    KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
        for (int i = 0; i < 26; ++i)
            n[std::string(1, char('a' + i))] = letters[i];
        const uint32_t digits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                   KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
        for (int i = 0; i < 10; ++i)
            n[std::string(1, char('0' + i))] = digits[i];
        const uint32_t functions[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                      KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
        for (int i = 0; i < 12; ++i)
            n["f" + std::to_string(i + 1)] = functions[i];
        return n;
    }();
    return names;
}

bool keyCode(std::string name, uint32_t& code) {
    if (!name.empty() &&
        std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        name.size() > 1) {
        code = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
        return code > 0 && code < KEY_MAX;
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto it = keyNames().find(name);
    if (it == keyNames().end())
        return false;
    code = it->second;
    return true;
}

// One ASCII character on a US keyboard: its key, and whether Shift is held for it.
bool typedKey(char c, uint32_t& code, bool& shift) {
    static const std::string plain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
    static const std::string shifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";
    static const uint32_t codes[] = {
        KEY_GRAVE,      KEY_1,         KEY_2,     KEY_3,   KEY_4,     KEY_5,
        KEY_6,          KEY_7,         KEY_8,     KEY_9,   KEY_0,     KEY_MINUS,
        KEY_EQUAL,      KEY_Q,         KEY_W,     KEY_E,   KEY_R,     KEY_T,
        KEY_Y,          KEY_U,         KEY_I,     KEY_O,   KEY_P,     KEY_LEFTBRACE,
        KEY_RIGHTBRACE, KEY_BACKSLASH, KEY_A,     KEY_S,   KEY_D,     KEY_F,
        KEY_G,          KEY_H,         KEY_J,     KEY_K,   KEY_L,     KEY_SEMICOLON,
        KEY_APOSTROPHE, KEY_Z,         KEY_X,     KEY_C,   KEY_V,     KEY_B,
        KEY_N,          KEY_M,         KEY_COMMA, KEY_DOT, KEY_SLASH, KEY_SPACE};
    static_assert(sizeof(codes) / sizeof(codes[0]) == 48);
    size_t at = plain.find(c);
    shift = false;
    if (at == std::string::npos) {
        at = shifted.find(c);
        shift = true;
    }
    if (at == std::string::npos)
        return false;
    code = codes[at];
    return true;
}

void key(org_kde_kwin_fake_input* input, uint32_t code, bool pressed) {
    org_kde_kwin_fake_input_keyboard_key(
        input, code, pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

// One command line; false with `error` set when it is not understood (nothing is sent then).
bool run(org_kde_kwin_fake_input* input, const std::string& line, bool& quit, std::string& error) {
    std::istringstream words(line);
    std::string command, rest;
    words >> command;
    if (command == "move") {
        double x = -1, y = -1;
        if (!(words >> x >> y) || (words >> rest) || x < 0 || y < 0) {
            error = "move takes X Y, both 0 or more";
            return false;
        }
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                        wl_fixed_from_double(y));
        return true;
    }
    if (command == "press" || command == "release" || command == "click") {
        std::string name;
        uint32_t code = 0;
        if (!(words >> name) || (words >> rest) || !input_client::buttonCode(name, code)) {
            error = command + " takes one of left, right, middle";
            return false;
        }
        if (command != "release")
            org_kde_kwin_fake_input_button(input, code, WL_POINTER_BUTTON_STATE_PRESSED);
        if (command != "press")
            org_kde_kwin_fake_input_button(input, code, WL_POINTER_BUTTON_STATE_RELEASED);
        return true;
    }
    if (command == "key") {
        std::vector<std::vector<uint32_t>> combos;
        std::string combo;
        while (words >> combo) {
            std::vector<uint32_t> keys;
            std::istringstream names(combo);
            std::string name;
            while (std::getline(names, name, '+')) {
                uint32_t code = 0;
                if (!keyCode(name, code)) {
                    error = "unknown key: " + name;
                    return false;
                }
                keys.push_back(code);
            }
            if (keys.empty()) {
                error = "empty key combination";
                return false;
            }
            combos.push_back(keys);
        }
        if (combos.empty()) {
            error = "key takes one or more combinations";
            return false;
        }
        for (const auto& keys : combos) {
            for (uint32_t code : keys)
                key(input, code, true);
            for (auto it = keys.rbegin(); it != keys.rend(); ++it)
                key(input, *it, false);
        }
        return true;
    }
    if (command == "type") {
        std::string text = line.substr(line.find("type") + 4);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        std::vector<std::pair<uint32_t, bool>> keys;
        for (char c : text) {
            uint32_t code = 0;
            bool shift = false;
            if (!typedKey(c, code, shift)) {
                error = std::string("cannot type the character '") + c + "'";
                return false;
            }
            keys.emplace_back(code, shift);
        }
        for (const auto& [code, shift] : keys) {
            if (shift)
                key(input, KEY_LEFTSHIFT, true);
            key(input, code, true);
            key(input, code, false);
            if (shift)
                key(input, KEY_LEFTSHIFT, false);
        }
        return true;
    }
    if (command == "quit" && !(words >> rest)) {
        quit = true;
        return true;
    }
    error = "unknown command: " + line;
    return false;
}

} // namespace

int main() {
    std::unique_ptr<wl_display, DisplayDeleter> display(wl_display_connect(nullptr));
    if (!display) {
        std::fprintf(stderr, "qv_kde_fake_input: no Wayland display (WAYLAND_DISPLAY)\n");
        return 1;
    }
    Globals globals;
    std::unique_ptr<wl_registry, RegistryDeleter> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.seat || !globals.input) {
        std::fprintf(stderr, "qv_kde_fake_input: the compositor offers no %s\n",
                     globals.seat ? "org_kde_kwin_fake_input (version 4)" : "wl_seat");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.input.get(), "Quenvale tests",
                                         "drives the program under test");
    if (!input_client::waitForSeat(display.get(), &globals.capabilities,
                                   WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD, 10)) {
        std::fprintf(stderr, "qv_kde_fake_input: the seat did not get a pointer and a keyboard "
                             "(is KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 set for KWin?)\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    bool quit = false;
    for (unsigned count = 1; !quit && std::getline(std::cin, line); ++count) {
        std::string error;
        const bool understood = run(globals.input.get(), line, quit, error);
        if (wl_display_roundtrip(display.get()) < 0) {
            std::fprintf(stderr, "qv_kde_fake_input: the compositor is gone\n");
            return 1;
        }
        if (understood)
            std::printf("done %u\n", count);
        else
            std::printf("error %u: %s\n", count, error.c_str());
        std::fflush(stdout);
    }
    return 0;
}
