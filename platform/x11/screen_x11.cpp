// The X11 screen: RandR monitors, the root visual's pixel size as the display depth, and
// copies of root-window areas (MIT-SHM, or plain GetImage on a remote display) converted
// into the block's depth and bottom-up rows.
#include "platform/x11/screen_x11.h"

#include "capture/bitmap_info.h"
#include "capture/pixel_pack.h"
#include "platform/x11/x11_connection.h"

#include <xcb/randr.h>
#include <xcb/shm.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// xcb replies and errors are malloc'ed and belong to the caller.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, FreeDeleter>;
using Error = Owned<xcb_generic_error_t>;

// ---------------------------------------------------------------------------------------
// Monitors

// A question for the active RandR 1.5 monitors, sent but not yet answered, so that a grab
// can send its image request behind it and wait for both answers in one round trip.
struct MonitorsQuestion {
    bool sent = false;
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
};

MonitorsQuestion askMonitors(xcb_connection_t* c, xcb_window_t root) {
    MonitorsQuestion q;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return q;
    // Both requests go out together: the version is agreed before the server reads the
    // second one, and the two replies cost one round trip.
    q.version = xcb_randr_query_version(c, 1, 5);
    q.monitors = xcb_randr_get_monitors(c, root, 1);
    q.sent = true;
    return q;
}

// The answer: the monitors in the server's order (the primary one first); empty when the
// server has no RandR 1.5.
std::vector<ScreenRect> randrMonitors(xcb_connection_t* c, const MonitorsQuestion& q) {
    if (!q.sent)
        return {};
    xcb_generic_error_t* rawError = nullptr;
    Owned<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, q.version, &rawError));
    Error versionError(rawError);
    rawError = nullptr;
    Owned<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, q.monitors, &rawError));
    Error monitorsError(rawError);
    if (!version || !monitors || (version->major_version == 1 && version->minor_version < 5) ||
        version->major_version < 1)
        return {};

    std::vector<ScreenRect> list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        list.push_back({m->x, m->y, m->x + m->width, m->y + m->height});
    }
    return list;
}

// What the server shows: its RandR monitors, or the whole root as one monitor when it
// reports none.
std::vector<ScreenRect> screenMonitors(const x11::Display& d, const MonitorsQuestion& q) {
    auto list = randrMonitors(d.connection, q);
    if (list.empty())
        list.push_back({0, 0, d.screen->width_in_pixels, d.screen->height_in_pixels});
    return list;
}

std::vector<ScreenRect> screenMonitors(const x11::Display& d) {
    return screenMonitors(d, askMonitors(d.connection, d.screen->root));
}

// ---------------------------------------------------------------------------------------
// The root's pixel format

const xcb_format_t* pixmapFormat(xcb_connection_t* c, uint8_t depth) {
    for (auto it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); it.rem > 0;
         xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data;
    return nullptr;
}

const xcb_visualtype_t* rootVisual(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data;
    return nullptr;
}

// One colour channel of a TrueColor visual: where it sits in a pixel and its values
// scaled to 0 ... 255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    std::vector<uint8_t> to8;

    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        const uint32_t max = mask >> shift;
        // Wider channels than 16 bits do not exist; their low bits would not matter anyway.
        const uint32_t levels = std::min<uint32_t>(max, 0xFFFF) + 1;
        to8.resize(levels);
        for (uint32_t v = 0; v < levels; ++v)
            to8[v] = static_cast<uint8_t>((uint64_t(v) * 255 + max / 2) / max);
    }

    uint32_t value(uint32_t pixel) const {
        if (mask == 0)
            return 0;
        const uint32_t v = (pixel & mask) >> shift;
        return to8[std::min<size_t>(v, to8.size() - 1)];
    }
};

// How the root stores a pixel and which colour each pixel value stands for.
struct SourceFormat {
    int bitsPerPixel = 0;
    int scanlinePad = 32;
    bool msbByteOrder = false;
    bool msbBitOrder = false;
    bool indexed = false;
    Channel red{0}, green{0}, blue{0};
    // For colormapped visuals: 0x00RRGGBB of each pixel value.
    std::vector<uint32_t> palette;

    size_t rowBytes(int32_t width) const {
        const uint64_t bits = uint64_t(width) * uint32_t(bitsPerPixel);
        const uint64_t pad = uint32_t(scanlinePad);
        return static_cast<size_t>((bits + pad - 1) / pad * pad / 8);
    }

    uint32_t raw(const uint8_t* row, int32_t x) const {
        switch (bitsPerPixel) {
        case 32: {
            const uint8_t* p = row + 4 * size_t(x);
            return msbByteOrder
                       ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                       : readLE32(p);
        }
        case 24: {
            const uint8_t* p = row + 3 * size_t(x);
            return msbByteOrder ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                                : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
        case 16: {
            const uint8_t* p = row + 2 * size_t(x);
            return msbByteOrder ? (uint32_t(p[0]) << 8 | p[1]) : readLE16(p);
        }
        case 8:
            return row[x];
        case 4: {
            // A Z-pixmap's nibbles follow the image byte order.
            const uint8_t byte = row[x / 2];
            const bool high = (x % 2 == 0) == msbByteOrder;
            return high ? byte >> 4 : byte & 0x0F;
        }
        case 1: {
            const uint8_t byte = row[x / 8];
            const int bit = msbBitOrder ? 7 - x % 8 : x % 8;
            return (byte >> bit) & 1;
        }
        default:
            return 0;
        }
    }

    uint32_t colour(uint32_t pixel) const {
        if (indexed)
            return pixel < palette.size() ? palette[pixel] : 0;
        return red.value(pixel) << 16 | green.value(pixel) << 8 | blue.value(pixel);
    }

    // The everyday X server: 24 bits of colour in 32-bit little-endian words, exactly the
    // B,G,R,x bytes of a 32-bit block.
    bool isLittleEndianBgrx() const {
        return std::endian::native == std::endian::little && bitsPerPixel == 32 && !msbByteOrder &&
               !indexed && red.mask == 0xFF0000 && green.mask == 0xFF00 && blue.mask == 0xFF;
    }
};

// Colormapped roots (PseudoColor, StaticColor, the grey ones) are read through the default
// colormap; an empty palette means it could not be read.
std::vector<uint32_t> readPalette(const x11::Display& d, const xcb_visualtype_t& visual) {
    const uint32_t entries = std::min<uint32_t>(visual.colormap_entries, 4096);
    std::vector<uint32_t> pixels(entries);
    for (uint32_t i = 0; i < entries; ++i)
        pixels[i] = i;
    xcb_generic_error_t* rawError = nullptr;
    Owned<xcb_query_colors_reply_t> reply(xcb_query_colors_reply(
        d.connection,
        xcb_query_colors(d.connection, d.screen->default_colormap, entries, pixels.data()),
        &rawError));
    Error error(rawError);
    if (!reply)
        return {};
    std::vector<uint32_t> palette;
    const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
    const int n = xcb_query_colors_colors_length(reply.get());
    for (int i = 0; i < n; ++i)
        palette.push_back(uint32_t(colours[i].red >> 8) << 16 |
                          uint32_t(colours[i].green >> 8) << 8 | uint32_t(colours[i].blue >> 8));
    return palette;
}

bool readSourceFormat(const x11::Display& d, SourceFormat& f) {
    const xcb_format_t* format = pixmapFormat(d.connection, d.screen->root_depth);
    const xcb_visualtype_t* visual = rootVisual(d.screen);
    if (!format || !visual)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(d.connection);
    f.bitsPerPixel = format->bits_per_pixel;
    f.scanlinePad = format->scanline_pad;
    f.msbByteOrder = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    f.msbBitOrder = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
    if (!isSupportedBitCount(f.bitsPerPixel))
        return false;
    if (f.scanlinePad <= 0 || f.scanlinePad % 8 != 0)
        return false;
    if (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
        visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
        // DirectColor would also pass each channel through the colormap; no server we meet
        // runs its root that way, so its masks are taken as they are.
        f.red = Channel(visual->red_mask);
        f.green = Channel(visual->green_mask);
        f.blue = Channel(visual->blue_mask);
        return true;
    }
    f.indexed = true;
    f.palette = readPalette(d, *visual);
    return !f.palette.empty();
}

// ---------------------------------------------------------------------------------------
// MIT-SHM

// One shared-memory segment attached on both sides. Removed from the system as soon as the
// server has attached it, so it disappears by itself once both sides detach, even if the
// process dies.
class ShmSegment {
public:
    ShmSegment() = default;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment() { release(false); }

    // false when the server cannot attach it (e.g. it runs on another machine); everything
    // made so far is released again.
    bool create(xcb_connection_t* c, size_t bytes) {
        release(true);
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const uint32_t seg = xcb_generate_id(c);
        Error error(seg == ~0u ? nullptr
                               : xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
        shmctl(id, IPC_RMID, nullptr);
        if (seg == ~0u || error) {
            shmdt(address);
            return false;
        }
        connection_ = c;
        seg_ = seg;
        address_ = static_cast<uint8_t*>(address);
        size_ = bytes;
        return true;
    }

    // `talk`: the server may still be asked to detach; otherwise it does so by itself when
    // the connection closes.
    void release(bool talk) {
        if (!address_)
            return;
        if (talk)
            Error detached(
                xcb_request_check(connection_, xcb_shm_detach_checked(connection_, seg_)));
        shmdt(address_);
        connection_ = nullptr;
        address_ = nullptr;
        size_ = 0;
    }

    xcb_connection_t* connection() const { return connection_; }
    xcb_shm_seg_t id() const { return seg_; }
    const uint8_t* data() const { return address_; }
    size_t size() const { return size_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    uint8_t* address_ = nullptr;
    size_t size_ = 0;
};

// The segment is kept between grabs and only grown: live refresh grabs the same area again
// and again, and a fresh segment each time would cost the server a page fault per 4 KiB.
class ShmCache {
public:
    static ShmCache& instance() {
        static ShmCache cache;
        return cache;
    }

    ShmCache(const ShmCache&) = delete;
    ShmCache& operator=(const ShmCache&) = delete;

    // A segment of at least `bytes` attached on `c`; nullptr when SHM cannot be used there.
    const ShmSegment* segmentFor(xcb_connection_t* c, size_t bytes) {
        if (c != connection_) {
            segment_.release(false);
            connection_ = c;
            usable_ = hasShm(c);
        }
        if (!usable_)
            return nullptr;
        if (segment_.data() && segment_.size() >= bytes)
            return &segment_;
        constexpr size_t kGrain = size_t(1) << 20;
        const size_t rounded = (bytes + kGrain - 1) / kGrain * kGrain;
        if (segment_.create(c, rounded))
            return &segment_;
        // An X server that cannot attach our memory is not on this machine: plain GetImage
        // from now on for this connection.
        usable_ = false;
        return nullptr;
    }

private:
    ShmCache() { x11::addReleaseHook(&onConnectionReleased); }
    // Only the local mapping: at exit the connection may already be gone.
    ~ShmCache() { x11::removeReleaseHook(&onConnectionReleased); }

    static void onConnectionReleased(xcb_connection_t* c, bool talk) {
        ShmCache& self = instance();
        if (self.connection_ != c)
            return;
        self.segment_.release(talk);
        self.connection_ = nullptr;
        self.usable_ = false;
    }

    static bool hasShm(xcb_connection_t* c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        if (!ext || !ext->present)
            return false;
        xcb_generic_error_t* rawError = nullptr;
        Owned<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), &rawError));
        Error error(rawError);
        return version != nullptr;
    }

    ShmSegment segment_;
    xcb_connection_t* connection_ = nullptr;
    bool usable_ = false;
};

// ---------------------------------------------------------------------------------------
// Fetching and converting

// The root pixels of one rectangle, top-down rows `stride` bytes apart.
struct RootImage {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    Owned<xcb_get_image_reply_t> plainReply;
};

// The request for the root pixels of one rectangle, sent but not yet answered.
struct ImageQuestion {
    bool shm = false;
    xcb_shm_get_image_cookie_t shmCookie{};
    xcb_get_image_cookie_t plainCookie{};
    const ShmSegment* segment = nullptr;
    size_t bytes = 0;
};

ImageQuestion askRootImage(const x11::Display& d, const SourceFormat& f, int32_t x, int32_t y,
                           int32_t width, int32_t height) {
    xcb_connection_t* c = d.connection;
    ImageQuestion q;
    q.bytes = f.rowBytes(width) * size_t(height);
    const auto x16 = static_cast<int16_t>(x), y16 = static_cast<int16_t>(y);
    const auto w16 = static_cast<uint16_t>(width), h16 = static_cast<uint16_t>(height);
    q.segment = ShmCache::instance().segmentFor(c, q.bytes);
    if (q.segment) {
        q.shm = true;
        q.shmCookie = xcb_shm_get_image(c, d.screen->root, x16, y16, w16, h16, ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, q.segment->id(), 0);
    } else {
        q.plainCookie =
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d.screen->root, x16, y16, w16, h16, ~0u);
    }
    return q;
}

bool receiveRootImage(const x11::Display& d, const SourceFormat& f, int32_t width,
                      const ImageQuestion& q, RootImage& image) {
    xcb_connection_t* c = d.connection;
    image.stride = f.rowBytes(width);
    xcb_generic_error_t* rawError = nullptr;
    if (q.shm) {
        Owned<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, q.shmCookie, &rawError));
        Error error(rawError);
        if (!reply || reply->size < q.bytes)
            return false;
        image.data = q.segment->data();
        return true;
    }
    image.plainReply.reset(xcb_get_image_reply(c, q.plainCookie, &rawError));
    Error error(rawError);
    if (!image.plainReply || size_t(xcb_get_image_data_length(image.plainReply.get())) < q.bytes)
        return false;
    image.data = xcb_get_image_data(image.plainReply.get());
    return true;
}

// A run [begin, end) of one picture row, in picture pixels.
struct Span {
    int32_t begin, end;
};

// The runs of picture row `y` that show some monitor; everything else of the row is black.
// Monitors are clipped to the root, which the server never reads outside of.
class Visibility {
public:
    Visibility(std::vector<ScreenRect> monitors, int32_t rootWidth, int32_t rootHeight,
               int32_t left, int32_t top, int32_t width)
        : left_(left), top_(top), width_(width) {
        for (ScreenRect m : monitors) {
            m.left = std::max(m.left, 0);
            m.top = std::max(m.top, 0);
            m.right = std::min(m.right, rootWidth);
            m.bottom = std::min(m.bottom, rootHeight);
            if (m.left < m.right && m.top < m.bottom)
                monitors_.push_back(m);
        }
    }

    const std::vector<Span>& row(int32_t y) {
        spans_.clear();
        const int64_t sy = int64_t(top_) + y;
        for (const ScreenRect& m : monitors_) {
            if (sy < m.top || sy >= m.bottom)
                continue;
            const int64_t b = std::max<int64_t>(int64_t(m.left) - left_, 0);
            const int64_t e = std::min<int64_t>(int64_t(m.right) - left_, width_);
            if (b < e)
                spans_.push_back({static_cast<int32_t>(b), static_cast<int32_t>(e)});
        }
        std::sort(spans_.begin(), spans_.end(),
                  [](const Span& a, const Span& b) { return a.begin < b.begin; });
        // Overlapping monitors (mirrors) are merged into one run.
        size_t n = 0;
        for (const Span& s : spans_) {
            if (n > 0 && s.begin <= spans_[n - 1].end)
                spans_[n - 1].end = std::max(spans_[n - 1].end, s.end);
            else
                spans_[n++] = s;
        }
        spans_.resize(n);
        return spans_;
    }

private:
    int32_t left_, top_, width_;
    std::vector<ScreenRect> monitors_;
    std::vector<Span> spans_;
};

// The hot path: the B,G,R bytes stay where they are, the fourth byte becomes 0. It is
// bound by memory speed once it moves 16 bytes at a time; a pixel at a time it costs the
// grab as much again as the server's own copy. The picture is written with streaming
// stores, which go to memory without first reading each destination line into the cache:
// the grab writes several megabytes that it never reads back, and with plain stores the
// copy of a 1920 x 1080 picture took 1.4 to 2 times as long here. Call finishStreaming
// before the picture is read.
void copyBgrx(uint8_t* __restrict dst, const uint8_t* __restrict src, int32_t count) {
    const size_t n = 4 * size_t(count);
    size_t i = 0;
    auto byteAt = [dst, src](size_t k) { dst[k] = k % 4 == 3 ? 0 : src[k]; };
#if defined(__SSE2__)
    // Streaming stores need 16-byte aligned addresses; inside a BMP file the rows start
    // anywhere, so the first bytes go one at a time and the mask follows their pixel phase.
    const size_t head = std::min<size_t>((16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15, n);
    for (; i < head; ++i)
        byteAt(i);
    alignas(16) std::array<uint8_t, 16> maskBytes;
    for (size_t j = 0; j < 16; ++j)
        maskBytes[j] = (head + j) % 4 == 3 ? 0 : 0xFF;
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(maskBytes.data()));
    auto stream = [dst, src, keep](size_t k) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), _mm_and_si128(p, keep));
    };
    for (; i + 64 <= n; i += 64) {
        stream(i);
        stream(i + 16);
        stream(i + 32);
        stream(i + 48);
    }
    for (; i + 16 <= n; i += 16)
        stream(i);
#endif
    for (; i < n; ++i)
        byteAt(i);
}

// Orders the streaming stores of copyBgrx before whatever reads the picture next.
void finishStreaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Writes colour-table indices into a row of 8, 4 or 1 bits per pixel.
void putIndices(const uint8_t* index, int32_t count, int32_t bitCount, uint8_t* row) {
    switch (bitCount) {
    case 8:
        std::memcpy(row, index, size_t(count));
        break;
    case 4:
        for (int32_t x = 0; x < count; x += 2)
            row[x / 2] = static_cast<uint8_t>(index[x] << 4 | (x + 1 < count ? index[x + 1] : 0));
        break;
    case 1:
        for (int32_t x = 0; x < count; x += 8) {
            uint8_t byte = 0;
            for (int32_t b = 0; b < 8 && x + b < count; ++b)
                byte = static_cast<uint8_t>(byte | (index[x + b] & 1) << (7 - b));
            row[x / 8] = byte;
        }
        break;
    default:
        break;
    }
}

// Any root format into any block depth, one row at a time through 0x00RRGGBB.
class RowConverter {
public:
    RowConverter(const SourceFormat& f, BlockBytes block)
        : f_(f), packer_(block), bitCount_(infoBitCount(block)) {
        const size_t width = static_cast<size_t>(pixelWidth(block));
        line_.resize(width);
        if (bitCount_ <= 8) {
            indices_.resize(width);
            black_ = packer_.nearestIndex(0);
            // A colormapped root maps each of its pixel values to a table entry once.
            if (f_.indexed)
                for (uint32_t colour : f_.palette)
                    paletteToIndex_.push_back(packer_.nearestIndex(colour));
        }
    }

    // `src` is the root row holding picture pixel `srcX0` at root pixel 0 of the image.
    void convert(const std::vector<Span>& spans, const uint8_t* src, int32_t srcOffset,
                 uint8_t* row) {
        const auto width = static_cast<int32_t>(line_.size());
        if (bitCount_ <= 8) {
            std::fill(indices_.begin(), indices_.end(), black_);
            for (const Span& s : spans)
                for (int32_t x = s.begin; x < s.end; ++x)
                    indices_[size_t(x)] = indexOf(f_.raw(src, x + srcOffset));
            putIndices(indices_.data(), width, bitCount_, row);
            return;
        }
        std::fill(line_.begin(), line_.end(), 0u);
        for (const Span& s : spans)
            for (int32_t x = s.begin; x < s.end; ++x)
                line_[size_t(x)] = f_.colour(f_.raw(src, x + srcOffset));
        packer_.pack(line_.data(), width, row);
    }

private:
    uint8_t indexOf(uint32_t pixel) {
        if (f_.indexed)
            return pixel < paletteToIndex_.size() ? paletteToIndex_[pixel] : black_;
        // Neighbouring pixels mostly share their colour: skip the table search for them.
        const uint32_t colour = f_.colour(pixel);
        if (colour != lastColour_) {
            lastColour_ = colour;
            lastIndex_ = packer_.nearestIndex(colour);
        }
        return lastIndex_;
    }

    const SourceFormat& f_;
    RowPacker packer_;
    int32_t bitCount_;
    std::vector<uint32_t> line_;
    std::vector<uint8_t> indices_;
    std::vector<uint8_t> paletteToIndex_;
    uint8_t black_ = 0;
    uint32_t lastColour_ = ~0u;
    uint8_t lastIndex_ = 0;
};

} // namespace

namespace x11 {

void enumerateScreens(ScreenReport report, void* context) {
    const x11::Display d = x11::display();
    if (!d.connection)
        return;
    for (const ScreenRect& rect : screenMonitors(d))
        if (!report(rect, context))
            break;
}

int32_t displayBitCount() {
    const x11::Display d = x11::display();
    if (!d.connection)
        return 0;
    const xcb_format_t* format = pixmapFormat(d.connection, d.screen->root_depth);
    return format ? format->bits_per_pixel : 0;
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    const int32_t width = pixelWidth(block);
    const int32_t height = pixelHeight(block);
    const int32_t bitCount = infoBitCount(block);
    const int32_t stride = pixelStride(block);
    const int32_t offset = pixelOffset(block);
    if (width <= 0 || height <= 0 || stride <= 0 ||
        block.size() < size_t(offset) + size_t(stride) * size_t(height))
        return false;
    if (!isSupportedBitCount(bitCount))
        return false;

    const x11::Display d = x11::display();
    if (!d.connection)
        return false;
    SourceFormat format;
    if (!readSourceFormat(d, format))
        return false;

    // The monitors and the pixels are asked for together and arrive in one round trip: the
    // image is the area's part of the root (the server has nothing outside it), and the
    // monitors then say which of its pixels are shown and which stay black.
    const int32_t rootWidth = d.screen->width_in_pixels, rootHeight = d.screen->height_in_pixels;
    const ScreenRect area{
        std::max(left, 0), std::max(top, 0),
        static_cast<int32_t>(std::min<int64_t>(int64_t(left) + width, rootWidth)),
        static_cast<int32_t>(std::min<int64_t>(int64_t(top) + height, rootHeight))};
    const bool inRoot = area.left < area.right && area.top < area.bottom;
    const MonitorsQuestion monitorsAsked = askMonitors(d.connection, d.screen->root);
    ImageQuestion imageAsked;
    if (inRoot)
        imageAsked = askRootImage(d, format, area.left, area.top, area.right - area.left,
                                  area.bottom - area.top);
    Visibility visibility(screenMonitors(d, monitorsAsked), rootWidth, rootHeight, left, top,
                          width);
    RootImage image;
    if (inRoot && !receiveRootImage(d, format, area.right - area.left, imageAsked, image))
        return false;

    uint8_t* const pixels = block.data() + offset;
    const bool fast = bitCount == 32 && format.isLittleEndianBgrx();
    std::unique_ptr<RowConverter> converter;
    if (!fast)
        converter = std::make_unique<RowConverter>(format, block);
    const std::vector<Span> none;

    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(height - 1 - y) * size_t(stride);
        const int64_t sy = int64_t(top) + y;
        const bool rowInImage = inRoot && sy >= area.top && sy < area.bottom;
        const std::vector<Span>& spans = rowInImage ? visibility.row(y) : none;
        const uint8_t* src =
            rowInImage ? image.data + size_t(sy - area.top) * image.stride : nullptr;
        // Picture pixel x is image pixel x + srcOffset.
        const int32_t srcOffset = left - area.left;
        if (!fast) {
            // The block's memory holds anything before: the padding is written too.
            converter->convert(spans, src, srcOffset, row);
            zeroRowPadding(row, width, bitCount, stride);
            continue;
        }
        int32_t x = 0;
        for (const Span& s : spans) {
            std::memset(row + 4 * size_t(x), 0, 4 * size_t(s.begin - x));
            copyBgrx(row + 4 * size_t(s.begin), src + 4 * size_t(s.begin + srcOffset),
                     s.end - s.begin);
            x = s.end;
        }
        std::memset(row + 4 * size_t(x), 0, 4 * size_t(width - x));
    }
    if (fast)
        finishStreaming();
    return true;
}

} // namespace x11

} // namespace platform

namespace platform::x11 {

const session::CaptureProvider* captureProvider() {
    static const session::CaptureProvider provider{"x11", enumerateScreens, displayBitCount,
                                                   copyScreenArea};
    return &provider;
}

} // namespace platform::x11
