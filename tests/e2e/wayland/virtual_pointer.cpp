// A pointer for the Wayland end-to-end tests: a wlroots virtual pointer that lives as long as
// this process and is driven by lines on stdin, since a headless compositor has no mouse.
//
//     qv_virtual_pointer            prints "ready" once the seat has the pointer, then reads:
//       move X Y WIDTH HEIGHT       the point (X, Y) of a WIDTH x HEIGHT box that spans the
//                                   whole output layout (the compositor maps the box onto it)
//       press BUTTON | release BUTTON | click BUTTON     BUTTON: left, right or middle
//       quit
// After each command it waits until the compositor has handled it and prints "done N" (N
// counts the commands), or "error N: TEXT" for a line it does not understand.
//
// The pointer is made once, before the clients under test start, and kept: a client only
// receives a pointer's events after it has bound one, which it does when the seat announces
// the capability; a pointer made and removed around one click is gone before that happens.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include "tests/e2e/wayland/input_client.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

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
struct ManagerDeleter {
    void operator()(zwlr_virtual_pointer_manager_v1* m) const {
        zwlr_virtual_pointer_manager_v1_destroy(m);
    }
};
struct PointerDeleter {
    void operator()(zwlr_virtual_pointer_v1* p) const { zwlr_virtual_pointer_v1_destroy(p); }
};

struct Globals {
    std::unique_ptr<wl_seat, SeatDeleter> seat;
    std::unique_ptr<zwlr_virtual_pointer_manager_v1, ManagerDeleter> manager;
    uint32_t capabilities = 0;
};

void seatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<Globals*>(data)->capabilities = capabilities;
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat.reset(
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
        wl_seat_add_listener(globals->seat.get(), &kSeatListener, globals);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager.reset(static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1)));
    }
}
void registryGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void button(zwlr_virtual_pointer_v1* pointer, uint32_t code, bool pressed) {
    zwlr_virtual_pointer_v1_button(pointer, nowMs(), code,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
}

// One command line; false with `error` set when it is not understood.
bool run(zwlr_virtual_pointer_v1* pointer, const std::string& line, bool& quit,
         std::string& error) {
    std::istringstream words(line);
    std::string command, rest;
    words >> command;
    if (command == "move") {
        long long x = -1, y = -1, width = 0, height = 0;
        if (!(words >> x >> y >> width >> height) || (words >> rest) || width <= 0 || height <= 0 ||
            x < 0 || y < 0 || x > width || y > height || width > UINT32_MAX ||
            height > UINT32_MAX) {
            error = "move takes X Y WIDTH HEIGHT with 0 <= X <= WIDTH, 0 <= Y <= HEIGHT";
            return false;
        }
        zwlr_virtual_pointer_v1_motion_absolute(
            pointer, nowMs(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
            static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        zwlr_virtual_pointer_v1_frame(pointer);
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
            button(pointer, code, true);
        if (command != "press")
            button(pointer, code, false);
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
        std::fprintf(stderr, "qv_virtual_pointer: no Wayland display (WAYLAND_DISPLAY)\n");
        return 1;
    }
    Globals globals;
    std::unique_ptr<wl_registry, RegistryDeleter> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.seat || !globals.manager) {
        std::fprintf(stderr, "qv_virtual_pointer: the compositor offers no %s\n",
                     globals.seat ? "zwlr_virtual_pointer_manager_v1" : "wl_seat");
        return 1;
    }
    std::unique_ptr<zwlr_virtual_pointer_v1, PointerDeleter> pointer(
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager.get(),
                                                               globals.seat.get()));
    if (!input_client::waitForSeat(display.get(), &globals.capabilities, WL_SEAT_CAPABILITY_POINTER,
                                   10)) {
        std::fprintf(stderr, "qv_virtual_pointer: the seat did not get the pointer\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    bool quit = false;
    for (unsigned count = 1; !quit && std::getline(std::cin, line); ++count) {
        std::string error;
        const bool understood = run(pointer.get(), line, quit, error);
        if (wl_display_roundtrip(display.get()) < 0) {
            std::fprintf(stderr, "qv_virtual_pointer: the compositor is gone\n");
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
