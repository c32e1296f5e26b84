// The hotkey's key grabs on a real X server: every lock-modifier variant is ours, another
// client's grab of any variant makes the combination "taken" with nothing left grabbed,
// presses with CapsLock and NumLock on still reach us, and releasing frees the keys.
#include "platform/hotkey.h"
#include "platform/x11/hotkey_x11.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace x11 = platform::x11;

namespace {

constexpr uint32_t kCtrlAlt = platform::kModControl | platform::kModAlt;
constexpr uint32_t kJ = 74, kL = 76;

// Another client of the same server, as a desktop's shortcut service or a test driver.
class OtherClient {
public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        symbols_ = xcb_key_symbols_alloc(c_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool ok() const { return !xcb_connection_has_error(c_); }

    xcb_keycode_t keycode(xcb_keysym_t sym) {
        x11::Owned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, sym));
        return codes ? codes.get()[0] : 0;
    }

    // Grabs Ctrl+Alt(Mod1)+`extra` + the key; false when another client holds it.
    bool grab(xcb_keysym_t sym, uint16_t extra = 0) {
        x11::Owned<xcb_generic_error_t> error(xcb_request_check(
            c_, xcb_grab_key_checked(c_, 0, root_,
                                     uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | extra),
                                     keycode(sym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }

    void key(xcb_keysym_t sym, bool press) {
        xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(sym),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    void tap(xcb_keysym_t sym) {
        key(sym, true);
        key(sym, false);
    }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

// The next key press that reaches the backend's connection, waiting up to two seconds.
std::optional<xcb_key_press_event_t> nextKeyPress() {
    xcb_connection_t* c = x11::display().connection;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        x11::Owned<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS)
            return *reinterpret_cast<xcb_key_press_event_t*>(event.get());
    }
    return std::nullopt;
}

class HotkeyGrab : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(x11::display().connection, nullptr) << "no X display"; }
    void TearDown() override {
        for (int32_t id = 1; id < 10; ++id)
            x11::ungrabHotkey(id);
    }
};

TEST(HotkeyKeys, MapsLettersAndDigits) {
    EXPECT_EQ(x11::keysymForVirtualKey(kJ), uint32_t(XK_j));
    EXPECT_EQ(x11::keysymForVirtualKey(kL), uint32_t(XK_l));
    EXPECT_EQ(x11::keysymForVirtualKey('A'), uint32_t(XK_a));
    EXPECT_EQ(x11::keysymForVirtualKey('0'), uint32_t(XK_0));
    EXPECT_EQ(x11::keysymForVirtualKey(0x70), 0u); // F1: not a key the program uses
}

TEST_F(HotkeyGrab, HoldsEveryLockVariant) {
    ASSERT_TRUE(x11::grabHotkey(1, kCtrlAlt, kJ));
    OtherClient other;
    ASSERT_TRUE(other.ok());
    // Plain, CapsLock, NumLock (Mod2 on this keymap) and both: all ours.
    for (int locks :
         {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
        EXPECT_FALSE(other.grab(XK_j, uint16_t(locks))) << "lock bits " << locks;
    // Other combinations stay free.
    EXPECT_TRUE(other.grab(XK_l));
    EXPECT_FALSE(x11::grabHotkey(1, kCtrlAlt, kL)) << "an identifier in use";
    EXPECT_FALSE(x11::grabHotkey(2, kCtrlAlt, 0x70)) << "a key without a keysym";
}

TEST_F(HotkeyGrab, AnyVariantHeldElsewhereMeansTakenAndNothingStays) {
    OtherClient holder;
    ASSERT_TRUE(holder.grab(XK_j, XCB_MOD_MASK_2)); // only the NumLock variant
    EXPECT_FALSE(x11::grabHotkey(1, kCtrlAlt, kJ));
    // The variants that were free are free again.
    OtherClient other;
    EXPECT_TRUE(other.grab(XK_j));
    EXPECT_TRUE(other.grab(XK_j, XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(x11::ungrabHotkey(1));
}

TEST_F(HotkeyGrab, ReleasingFreesTheCombination) {
    ASSERT_TRUE(x11::grabHotkey(3, kCtrlAlt, kJ));
    EXPECT_TRUE(x11::ungrabHotkey(3));
    OtherClient other;
    EXPECT_TRUE(other.grab(XK_j));
    EXPECT_TRUE(other.grab(XK_j, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    EXPECT_FALSE(x11::ungrabHotkey(3)) << "released twice";
}

TEST_F(HotkeyGrab, PressesReachUsWhateverLocksAreOn) {
    ASSERT_TRUE(x11::grabHotkey(4, kCtrlAlt, kJ));
    ASSERT_TRUE(x11::grabHotkey(5, kCtrlAlt, kL));
    OtherClient keyboard;
    ASSERT_TRUE(keyboard.ok());
    struct Case {
        const char* what;
        std::vector<xcb_keysym_t> toggles; // lock keys tapped before the press
        xcb_keysym_t key;
        int32_t expected;
    } cases[] = {
        {"plain J", {}, XK_j, 4},
        {"J with CapsLock", {XK_Caps_Lock}, XK_j, 4},
        {"L with CapsLock and NumLock", {XK_Num_Lock}, XK_l, 5},
        {"J with NumLock", {XK_Caps_Lock}, XK_j, 4},
    };
    xcb_key_press_event_t last{};
    for (const Case& c : cases) {
        for (xcb_keysym_t lock : c.toggles)
            keyboard.tap(lock);
        keyboard.key(XK_Control_L, true);
        keyboard.key(XK_Alt_L, true);
        keyboard.tap(c.key);
        keyboard.key(XK_Alt_L, false);
        keyboard.key(XK_Control_L, false);
        keyboard.sync();
        const auto press = nextKeyPress();
        ASSERT_TRUE(press.has_value()) << c.what;
        EXPECT_EQ(x11::hotkeyOfKeyPress(*press), c.expected) << c.what;
        last = *press;
    }
    keyboard.tap(XK_Num_Lock);
    keyboard.tap(XK_Caps_Lock);
    keyboard.sync();
    // The same key with Shift too, or another key, is another combination.
    xcb_key_press_event_t shifted = last;
    shifted.state |= XCB_MOD_MASK_SHIFT;
    EXPECT_EQ(x11::hotkeyOfKeyPress(shifted), 0);
    xcb_key_press_event_t other = last;
    other.detail = keyboard.keycode(XK_k);
    EXPECT_EQ(x11::hotkeyOfKeyPress(other), 0);
}

} // namespace
