// Opening, handing in and dropping the backend's X connection.
#include "platform/x11/x11_connection.h"

#include <algorithm>
#include <vector>

namespace platform::x11 {

namespace {

const xcb_screen_t* screenOf(xcb_connection_t* connection, int number) {
    // A broken connection has no real setup (libxcb gives an empty one, or none).
    if (!connection || number < 0 || xcb_connection_has_error(connection))
        return nullptr;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem > 0; xcb_screen_next(&it), --number)
        if (number == 0)
            return it.data;
    return nullptr;
}

// Holds the current connection. Made on first use; because every release hook is
// registered through it, it is made before and destroyed after anything holding server
// resources, so its destructor can still call their hooks (or find them removed).
class Holder {
public:
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
        // At exit a handed-in connection may already be closed by its owner: only ours is
        // still known to be usable.
        drop(owned_);
    }

    Display display() {
        if (connection_ && owned_ && xcb_connection_has_error(connection_))
            drop(false);
        if (!connection_) {
            int number = 0;
            xcb_connection_t* fresh = xcb_connect(nullptr, &number);
            if (xcb_connection_has_error(fresh)) {
                // xcb hands back an error object even on failure; it must still be freed.
                xcb_disconnect(fresh);
                return {};
            }
            connection_ = fresh;
            owned_ = true;
            screen_ = screenOf(fresh, number);
        }
        if (!screen_)
            return {};
        return {connection_, screen_};
    }

    void use(xcb_connection_t* connection, int screenNumber) {
        drop(true);
        if (!connection)
            return;
        connection_ = connection;
        owned_ = false;
        screen_ = screenOf(connection, screenNumber);
    }

    void add(ReleaseHook hook) {
        if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end())
            hooks_.push_back(hook);
    }
    void remove(ReleaseHook hook) { std::erase(hooks_, hook); }

private:
    void drop(bool talk) {
        if (!connection_)
            return;
        // Only touched when it may be talked to: a handed-in connection may be freed by now.
        if (talk && xcb_connection_has_error(connection_))
            talk = false;
        for (ReleaseHook hook : std::vector<ReleaseHook>(hooks_))
            hook(connection_, talk);
        if (owned_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
        screen_ = nullptr;
        owned_ = false;
    }

    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    bool owned_ = false;
    std::vector<ReleaseHook> hooks_;
};

Holder& holder() {
    static Holder instance;
    return instance;
}

} // namespace

Display display() {
    return holder().display();
}

void useConnection(xcb_connection_t* connection, int screenNumber) {
    holder().use(connection, screenNumber);
}

void addReleaseHook(ReleaseHook hook) {
    holder().add(hook);
}

void removeReleaseHook(ReleaseHook hook) {
    holder().remove(hook);
}

} // namespace platform::x11
