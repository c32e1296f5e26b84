// The hotkey provider of an X11 session: X key grabs on the root window
// (platform/x11/hotkey_x11.cpp), and a filter on Qt's stream of X events that turns each
// press of a grabbed combination into the program's hotkey event at once, inside whatever
// event loop is running (the main one, a menu's, a message box's, the save dialog's).
#include "platform/qt/hotkey_qt.h"

#include "platform/common/entry.h"
#include "platform/x11/hotkey_x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <memory>
#include <set>

namespace platform::qt {

namespace {

class HotkeyFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const int32_t id = x11::hotkeyOfEvent(message);
        if (id == 0)
            return false;
        common::onHotkeyPressed(id);
        return true;
    }
};

// The filter is installed while some hotkey is registered.
struct Hotkeys {
    std::set<int32_t> registered;
    std::unique_ptr<HotkeyFilter> filter;

    ~Hotkeys() {
        if (filter && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(filter.get());
    }
};

Hotkeys& hotkeys() {
    static Hotkeys h;
    return h;
}

bool registerHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    if (!x11::grabHotkey(id, modifiers, virtualKey))
        return false;
    Hotkeys& h = hotkeys();
    h.registered.insert(id);
    if (!h.filter) {
        h.filter = std::make_unique<HotkeyFilter>();
        QCoreApplication::instance()->installNativeEventFilter(h.filter.get());
    }
    return true;
}

bool unregisterHotkey(int32_t id) {
    Hotkeys& h = hotkeys();
    const bool released = x11::ungrabHotkey(id);
    h.registered.erase(id);
    if (h.registered.empty() && h.filter) {
        QCoreApplication::instance()->removeNativeEventFilter(h.filter.get());
        h.filter.reset();
    }
    return released;
}

} // namespace

const session::HotkeyProvider* x11HotkeyProvider() {
    static const session::HotkeyProvider provider{"x11", registerHotkey, unregisterHotkey};
    return &provider;
}

} // namespace platform::qt
