// Ownership of what xcb hands back. Replies, errors and other results of xcb calls are
// malloc'ed and belong to the caller; this is the one owner for all of them, and the one way
// this backend waits for a reply: the reply, or the X error code that came instead of it
// (kept, so that a caller can tell "taken" from "no such key" and a debugger can see why).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A malloc'ed xcb result, freed when the owner goes.
template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;

// The answer to one request: `value` when the server answered, else `error`, the X error
// code (XCB_ACCESS, XCB_VALUE, ...), or 0 when the connection broke and nothing came.
template <class T> struct Reply {
    Owned<T> value;
    uint8_t error = 0;

    explicit operator bool() const { return value != nullptr; }
    T* operator->() const { return value.get(); }
    T* get() const { return value.get(); }
};

// Waits for the reply of `cookie` with the request's own reply function, e.g.
// `waitForReply(c, xcb_get_geometry(c, w), xcb_get_geometry_reply)`.
template <class T, class Cookie>
Reply<T> waitForReply(xcb_connection_t* c, Cookie cookie,
                      T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* raw = nullptr;
    Reply<T> reply{Owned<T>(replyOf(c, cookie, &raw)), 0};
    const Owned<xcb_generic_error_t> error(raw);
    if (error)
        reply.error = error->error_code;
    return reply;
}

// Waits until the server has handled the checked request of `cookie`: 0 when it succeeded,
// else the X error code it answered with.
inline uint8_t requestError(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    const Owned<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return error ? error->error_code : 0;
}

} // namespace platform::x11
