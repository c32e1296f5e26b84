// Reading the root's pixel format from the connection setup and, for colour-mapped roots,
// the default colormap.
#include "platform/x11/visual_format.h"

#include "platform/x11/session_x11.h"
#include "platform/x11/xcb_reply.h"

#include <algorithm>

namespace platform::x11 {

namespace {

// Depth counts the meaningful bits of a pixel, while the entry found here tells how it is stored:
// depth 24 often takes 32 bits. The result points into the connection's setup data, so it must not
// be freed and lasts only as long as the connection.
const xcb_format_t* pixmapFormat(xcb_connection_t* c, uint8_t depth) {
    for (auto it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); it.rem > 0;
         xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data;
    return nullptr;
}

// The screen gives only the id of its root visual, so the visuals of every depth are searched for
// it. Like the pixmap format, the result belongs to the setup data.
const xcb_visualtype_t* rootVisual(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data;
    return nullptr;
}

bool isTrueColour(const xcb_visualtype_t& visual) {
    return visual._class == XCB_VISUAL_CLASS_TRUE_COLOR ||
           visual._class == XCB_VISUAL_CLASS_DIRECT_COLOR;
}

// Colormapped roots (PseudoColor, StaticColor, the grey ones) are read through the default
// colormap; an empty palette means it could not be read.
std::vector<uint32_t> readPalette(const Display& d, const xcb_visualtype_t& visual) {
    // At most 4096 entries are asked for: a visual with 256 gets all of them, a larger one only
    // its first 4096.
    const uint32_t entries = std::min<uint32_t>(visual.colormap_entries, 4096);
    std::vector<uint32_t> pixels(entries);
    for (uint32_t i = 0; i < entries; ++i)
        pixels[i] = i;
    // One request covers the whole list. If the server rejects it, there is no partial palette,
    // only the empty one.
    const auto reply = waitForReply(
        d.connection,
        xcb_query_colors(d.connection, d.screen->default_colormap, entries, pixels.data()),
        xcb_query_colors_reply);
    if (!reply)
        return {};
    // The colours come back in the order asked, pixel 0 upwards, so a pixel value is directly its
    // index in the palette.
    std::vector<uint32_t> palette;
    const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
    const int n = xcb_query_colors_colors_length(reply.get());
    // The server's channels have 16 bits and the upper 8 are kept, packed as 0xRRGGBB: red 0xFFFF,
    // green 0x8000 and blue 0 become 0xFF8000.
    for (int i = 0; i < n; ++i)
        palette.push_back(uint32_t(colours[i].red >> 8) << 16 |
                          uint32_t(colours[i].green >> 8) << 8 | uint32_t(colours[i].blue >> 8));
    return palette;
}

} // namespace

int32_t rootBitsPerPixel(const Display& d) {
    const xcb_format_t* format = pixmapFormat(d.connection, d.screen->root_depth);
    return format ? format->bits_per_pixel : 0;
}

std::optional<PixelFormat> readRootFormat(const Display& d) {
    const xcb_format_t* format = pixmapFormat(d.connection, d.screen->root_depth);
    const xcb_visualtype_t* visual = rootVisual(d.screen);
    if (!format || !visual)
        return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(d.connection);
    // Byte order and bit order are separate settings of the server and may differ, so both are
    // read.
    const bool msbBytes = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const bool msbBits = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
    PixelFormat f;
    // Only the colour-mapped branch costs a round trip, for the palette; the masks are already in
    // the setup data.
    if (isTrueColour(*visual))
        // DirectColor would also pass each channel through the colormap; no server we meet
        // runs its root that way, so its masks are taken as they are.
        f = PixelFormat::trueColour(format->bits_per_pixel, visual->red_mask, visual->green_mask,
                                    visual->blue_mask, msbBytes, format->scanline_pad);
    else
        f = PixelFormat::colourMapped(format->bits_per_pixel, readPalette(d, *visual), msbBytes,
                                      msbBits, format->scanline_pad);
    // trueColour is not given the bit order, so it is set here for both kinds.
    f.msbBitOrder = msbBits;
    if (!f.usable())
        return std::nullopt;
    return f;
}

bool trueColourRoot(xcb_connection_t* connection, int screenNumber) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps forward once per screen number: 0 stays on the first screen, 1 moves to the second. A
    // number past the last screen runs the iterator out, and the check below then answers false.
    for (; it.rem > 0 && screenNumber > 0; --screenNumber)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return false;
    const xcb_visualtype_t* visual = rootVisual(it.data);
    return visual && isTrueColour(*visual);
}

} // namespace platform::x11
