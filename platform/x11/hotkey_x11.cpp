// Passive key grabs on the root window for the global hotkey, checked one by one: the X
// server answers another client's grab of the same combination with BadAccess, which here
// is a checked request's error value, never a reason for an error handler to end the
// process.
#include "platform/x11/hotkey_x11.h"

#include "platform/hotkey.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <map>
#include <memory>
#include <vector>

namespace platform::x11 {

namespace {

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

constexpr uint32_t kModShift = 0x0004; // MOD_SHIFT
constexpr uint32_t kModWin = 0x0008;   // MOD_WIN

// What one registration holds on the server.
struct Registration {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::vector<xcb_keycode_t> keycodes;
    uint16_t modifiers = 0; // the X modifier bits of the combination itself
    uint16_t locks = 0;     // the lock bits grabbed in every combination
};

// The X modifier bits that keys whose keysym is `sym` are mapped to; 0 when none.
uint16_t modifierOfKeysym(xcb_key_symbols_t* symbols,
                          const xcb_get_modifier_mapping_reply_t& mapping, xcb_keysym_t sym) {
    Owned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, sym));
    if (!codes)
        return 0;
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(&mapping);
    const int perModifier = mapping.keycodes_per_modifier;
    uint16_t bits = 0;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = map[modifier * perModifier + i];
            if (code == 0)
                continue;
            for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k)
                if (*k == code)
                    bits = static_cast<uint16_t>(bits | (1u << modifier));
        }
    return bits;
}

// How this keyboard maps Alt, Super and the lock keys onto the eight X modifiers.
struct ModifierLayout {
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t locks = XCB_MOD_MASK_LOCK;
};

ModifierLayout readModifierLayout(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    ModifierLayout layout;
    const auto mapping =
        waitForReply(c, xcb_get_modifier_mapping(c), xcb_get_modifier_mapping_reply);
    if (!mapping)
        return layout;
    if (const uint16_t alt = modifierOfKeysym(symbols, *mapping.get(), XK_Alt_L) |
                             modifierOfKeysym(symbols, *mapping.get(), XK_Alt_R))
        layout.alt = alt;
    if (const uint16_t super = modifierOfKeysym(symbols, *mapping.get(), XK_Super_L) |
                               modifierOfKeysym(symbols, *mapping.get(), XK_Super_R))
        layout.super = super;
    // CapsLock is always Lock; NumLock and ScrollLock sit on whichever ModN the keymap
    // gives them (usually Mod2 and none).
    layout.locks = static_cast<uint16_t>(XCB_MOD_MASK_LOCK |
                                         modifierOfKeysym(symbols, *mapping.get(), XK_Num_Lock) |
                                         modifierOfKeysym(symbols, *mapping.get(), XK_Scroll_Lock));
    return layout;
}

// Every combination of the lock bits, none first.
std::vector<uint16_t> lockVariants(uint16_t locks) {
    std::vector<uint16_t> variants{0};
    for (uint16_t bit = 1; bit != 0 && bit <= locks; bit = static_cast<uint16_t>(bit << 1)) {
        if (!(locks & bit))
            continue;
        const size_t n = variants.size();
        for (size_t i = 0; i < n; ++i)
            variants.push_back(static_cast<uint16_t>(variants[i] | bit));
    }
    return variants;
}

void ungrab(const Registration& r) {
    for (uint16_t variant : lockVariants(r.locks))
        for (xcb_keycode_t code : r.keycodes)
            xcb_ungrab_key(r.connection, code, r.root,
                           static_cast<uint16_t>(r.modifiers | variant));
    xcb_flush(r.connection);
}

class Registry {
public:
    static Registry& instance() {
        static Registry registry;
        return registry;
    }

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::map<int32_t, Registration> registrations;

private:
    Registry() { addReleaseHook(&onConnectionReleased); }
    ~Registry() { removeReleaseHook(&onConnectionReleased); }

    // The grabs die with the connection; while it can still be talked to they are released
    // first, so that a connection handed back to its owner carries none of ours.
    static void onConnectionReleased(xcb_connection_t* c, bool talk) {
        auto& all = instance().registrations;
        for (auto it = all.begin(); it != all.end();) {
            if (it->second.connection != c) {
                ++it;
                continue;
            }
            if (talk)
                ungrab(it->second);
            it = all.erase(it);
        }
    }
};

} // namespace

uint32_t keysymForVirtualKey(uint32_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    return 0;
}

bool grabHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    Registry& registry = Registry::instance();
    if (id <= 0 || registry.registrations.contains(id))
        return false;
    const xcb_keysym_t keysym = keysymForVirtualKey(virtualKey);
    const Display d = display();
    if (keysym == 0 || !d.connection)
        return false;
    xcb_connection_t* c = d.connection;
    const KeySymbols symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return false;

    Registration r;
    r.connection = c;
    r.root = d.screen->root;
    if (Owned<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols.get(), keysym)})
        for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k)
            r.keycodes.push_back(*k);
    if (r.keycodes.empty())
        return false;
    const ModifierLayout layout = readModifierLayout(c, symbols.get());
    if (modifiers & kModControl)
        r.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModAlt)
        r.modifiers |= layout.alt;
    if (modifiers & kModShift)
        r.modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModWin)
        r.modifiers |= layout.super;
    // A lock that shares a bit with the combination itself cannot vary.
    r.locks = static_cast<uint16_t>(layout.locks & ~r.modifiers);

    // All requests go out before the first answer is awaited: one round trip in all.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t variant : lockVariants(r.locks))
        for (xcb_keycode_t code : r.keycodes)
            cookies.push_back(xcb_grab_key_checked(c, 0, r.root,
                                                   static_cast<uint16_t>(r.modifiers | variant),
                                                   code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // BadAccess: another client holds this variant. Any other error (a keycode the server
    // refuses) fails the registration as well.
    bool failed = false;
    for (const xcb_void_cookie_t& cookie : cookies)
        if (requestError(c, cookie) != 0)
            failed = true;
    if (failed) {
        // Ungrabbing releases only our own grabs, so the variants another client holds
        // stay its own.
        ungrab(r);
        return false;
    }
    registry.registrations.emplace(id, std::move(r));
    return true;
}

bool ungrabHotkey(int32_t id) {
    auto& all = Registry::instance().registrations;
    const auto it = all.find(id);
    if (it == all.end())
        return false;
    ungrab(it->second);
    all.erase(it);
    return true;
}

int32_t hotkeyOfEvent(const void* xcbEvent) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit marks events another client sent; a hotkey comes from the server.
    if (!event || event->response_type != XCB_KEY_PRESS)
        return 0;
    return hotkeyOfKeyPress(*reinterpret_cast<const xcb_key_press_event_t*>(event));
}

int32_t hotkeyOfKeyPress(const xcb_key_press_event_t& press) {
    // Pointer buttons and the lock keys do not change which combination was pressed.
    constexpr uint16_t kKeyboardModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                            XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 |
                                            XCB_MOD_MASK_4 | XCB_MOD_MASK_5 | XCB_MOD_MASK_LOCK;
    for (const auto& [id, r] : Registry::instance().registrations) {
        if (press.root != r.root)
            continue;
        const uint16_t held = static_cast<uint16_t>(press.state & kKeyboardModifiers & ~r.locks);
        if (held != r.modifiers)
            continue;
        for (xcb_keycode_t code : r.keycodes)
            if (code == press.detail)
                return id;
    }
    return 0;
}

} // namespace platform::x11
