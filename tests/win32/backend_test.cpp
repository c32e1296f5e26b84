// The Win32 backend against real USER and GDI (under Wine, on a private X display): the main
// window as built from its description, the window messages turned into the program's
// events, the canvas with its backing image and pictures at every depth, the checks on BMP
// bytes, the clipboard, the shell, and no GDI object left behind by a refresh.
#include "bmp_fixture.h"
#include "broken_bmps.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/common/bmp24.h"
#include "platform/shell.h"
#include "platform/win32/bmp_file_win32.h"
#include "platform/win32/main_window_win32.h"
#include "platform/win32/menu_win32.h"
#include "platform/win32/save_dialog_win32.h"
#include "platform/win32/utf.h"
#include "platform/window.h"
#include "tests/win32/resource_counts.h"
#include "viewer/context_menu.h"
#include "viewer/layout.h"
#include "viewer/main_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using platform::Control;

namespace {

// --- BMP files made field by field, and the canvas picture read back -----------------------

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // BMP fields are little-endian, so the low byte goes first. Bits of v above the lower sixteen
    // are dropped, which put32 relies on when it passes its whole value for the low half:
    // 0x12345678 is stored as 78 56 34 12. The caller must make sure the bytes exist, as nothing
    // is range-checked.
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    // The bytes are promoted to int before the shift. The top byte is widened to unsigned first,
    // because a value of 0x80 or more shifted by 24 would run into int's sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A BMP file of `bits` per pixel whose pixel (x, y) is value(x, y): a palette index at 1, 4
// and 8 bits (the palette is `palette`), a 5-5-5 value at 16, 0xRRGGBB at 24 and 32.
template <typename Value>
std::vector<uint8_t> makeBmp(int width, int height, int bits, bool topDown,
                             const std::vector<uint32_t>& palette, Value value) {
    // Rows are padded to whole 32-bit words. A width of 13 gives 4 bytes at 1 bit (44 / 32 = 1
    // word), 8 bytes at 4 bits (83 / 32 = 2 words) and 40 bytes at 24 bits (343 / 32 = 10 words).
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    const size_t tableBytes = bits <= 8 ? 4 * palette.size() : 0;
    // The file header takes 14 bytes, the info header 40, and the colour table 4 per entry: with
    // 16 colours the pixels start at 14 + 40 + 64 = 118.
    const size_t pixelsAt = 14 + 40 + tableBytes;
    // The zero fill matters. It leaves the compression field at BI_RGB and the row padding at 0,
    // and the 1-bit and 4-bit cases below OR their pixels into bytes that must start empty.
    std::vector<uint8_t> b(pixelsAt + stride * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, uint32_t(pixelsAt));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    // A negative height is how a BMP file says that its first stored row is the top one.
    put32(b, 22, uint32_t(topDown ? -height : height));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(bits));
    // The number of colours must be written when the table is shorter than the depth allows: a 0
    // here would mean a full table, 256 entries at 8 bits, and the reader would look for the
    // pixels too far on.
    put32(b, 46, bits <= 8 ? uint32_t(palette.size()) : 0);
    // The depth is part of the loop condition, so a palette passed for a deeper file is ignored.
    // An entry 0xRRGGBB written low byte first comes out as blue, green, red, zero, the order a
    // BMP colour table has.
    for (size_t i = 0; bits <= 8 && i < palette.size(); ++i)
        put32(b, 54 + 4 * i, palette[i]);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file the bottom row is stored first: with a height of 5, row y = 0 goes
        // to stored row 4. Only this line depends on the row order.
        uint8_t* row = b.data() + pixelsAt + stride * size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 9 goes to byte 1, shifted by 6. The
                // value must be 0 or 1, or it would spill into its neighbours' bits.
                row[x / 8] |= uint8_t(v << (7 - x % 8));
                break;
            case 4:
                // Two pixels share a byte, the even x in the upper half. The value must stay below
                // 16, as a larger one at an odd x would disturb the pixel to its left.
                row[x / 2] |= uint8_t(x % 2 ? v : v << 4);
                break;
            case 8:
                row[x] = uint8_t(v);
                break;
            case 16:
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
                break;
            default:
                // The colour bytes are stored blue, green, red. At 32 bits the pixels are 4 bytes
                // apart and the fourth byte stays 0.
                row[(bits / 8) * x] = uint8_t(v);
                row[(bits / 8) * x + 1] = uint8_t(v >> 8);
                row[(bits / 8) * x + 2] = uint8_t(v >> 16);
            }
        }
    }
    return b;
}

struct Picture24 {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // top row first

    // There is no bounds check, so the tests assert the picture's width and height before they
    // read single pixels.
    uint32_t at(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

// Reads the canvas picture, checking the header fields the export relies on.
Picture24 readCanvasPicture(const std::vector<uint8_t>& b) {
    // A function that returns a value cannot use the ASSERT macros, so the checks are EXPECT and
    // the two early returns keep a short or mismatched file from being read past its end. The
    // caller then sees an empty picture or one of size 0.
    Picture24 p;
    EXPECT_GE(b.size(), 54u);
    if (b.size() < 54)
        return p;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(get32(b, 2), b.size());
    EXPECT_EQ(get32(b, 10), 54u);
    EXPECT_EQ(get32(b, 14), 40u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(get32(b, 30), 0u);
    p.width = int(get32(b, 18));
    p.height = int(get32(b, 22));
    // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives (15 + 3) / 4 * 4 =
    // 16.
    const size_t stride = (size_t(p.width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(b.size(), 54 + stride * p.height);
    if (b.size() != 54 + stride * p.height)
        return {};
    // The canvas file is read as bottom-up, so the last stored row is taken first and the result
    // has its top row first, matching the (x, y) that the makeBmp callers use.
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = b.data() + 54 + stride * size_t(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x)
            p.rgb.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (uint32_t(row[3 * x + 2]) << 16));
    }
    return p;
}

// Lets a test leave early through a failed ASSERT without keeping the picture loaded.
struct PictureDeleter {
    void operator()(platform::Picture* p) const { platform::unloadPicture(p); }
};
using PictureHandle = std::unique_ptr<platform::Picture, PictureDeleter>;

// The canvas is moved back to the origin as well as sized, which undoes what scrolling tests did
// to its place. Width and height are set by separate calls, so the canvas passes through a size of
// new width by old height.
void setCanvasSize(int width, int height) {
    platform::setControlLeft(Control::画板2, 0);
    platform::setControlTop(Control::画板2, 0);
    platform::setControlWidth(Control::画板2, width);
    platform::setControlHeight(Control::画板2, height);
}

Picture24 canvasPicture() {
    return readCanvasPicture(platform::takeCanvasPicture());
}

// A picture loaded from the bytes, or from bytes it takes over (as a refresh hands a grab
// over: drawn from the file's own rows).
PictureHandle loaded(const std::vector<uint8_t>& bmp, bool takeBytes) {
    // Both forms leave the caller's vector intact: the taken-over bytes are a copy made here,
    // handed on as a temporary, so one BMP can be loaded both ways.
    if (takeBytes)
        return PictureHandle(platform::loadPicture(bmpformat::BmpBytes(bmp.begin(), bmp.end())));
    return PictureHandle(platform::loadPicture(bmp.data(), bmp.size()));
}

// Draws a BMP file 1:1 at the canvas's origin on a canvas of its size.
Picture24 drawnOnCanvas(const std::vector<uint8_t>& bmp, int width, int height,
                        bool takeBytes = false) {
    setCanvasSize(0, 0); // shrunk to nothing: the next size starts white
    setCanvasSize(width, height);
    PictureHandle picture = loaded(bmp, takeBytes);
    // Only an EXPECT, since this function returns a picture. After a failed load nothing is drawn,
    // and the caller gets the white canvas to compare.
    EXPECT_NE(picture, nullptr);
    platform::drawPicture(picture.get(), 0, 0, width, height, platform::ScaleFilter::Nearest);
    return canvasPicture();
}

// --- the program's window, built once for the whole run ---------------------------------

class ProgramWindow : public ::testing::Environment {
public:
    // An environment is set up once before the first test and torn down after the last, so the
    // tests share one window. Whatever a test changes (canvas size, menu choice, scroll positions,
    // visibility), it must put back for the tests after it.
    void SetUp() override { startViewer(); }
    void TearDown() override { DestroyWindow(win32::mainWindowHandle()); }
};
// Registered while globals are initialised, which comes before the tests are run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const kWindow = ::testing::AddGlobalTestEnvironment(new ProgramWindow);

// Holds at most 511 characters and the terminator; a longer title is cut.
std::wstring windowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// GetWindowRect answers in screen coordinates, while the program places a control relative to its
// parent. Passing the RECT as two points converts both corners in one call, which makes the result
// comparable with controlLeft and controlTop.
RECT rectInParent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---------------------------------------------------------------------------------------

TEST(MainWindow, IsBuiltFromItsDescription) {
    const HWND main = win32::mainWindowHandle();
    ASSERT_TRUE(IsWindow(main));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(windowText(main), L"Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图");

    RECT frame{};
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.right - frame.left, 822);
    EXPECT_EQ(frame.bottom - frame.top, 676);
    // The window must be centred on the primary screen: at 1920 x 1080 its left edge is (1920 -
    // 822) / 2 = 549 and its top (1080 - 676) / 2 = 202.
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - 822) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - 676) / 2);

    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    // The masked style is compared with the bit itself rather than with zero, because WS_CAPTION
    // is made of two bits and both must be set.
    for (LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    const LONG_PTR exStyle = GetWindowLongPtrW(main, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & WS_EX_TOPMOST, 0);
    EXPECT_EQ(exStyle & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
    EXPECT_EQ(GetMenu(main), nullptr);
}

// The window must never fade out of its own grab (desktop composition animates a hide): DWM
// is asked to hide and show it without transitions. DWM does not report the attribute back,
// so what is checked is that it took the request.
TEST(MainWindow, HidesWithoutDwmTransitions) {
    ASSERT_TRUE(IsWindow(win32::mainWindowHandle()));
    EXPECT_TRUE(win32::mainWindowState().transitionsDisabled);
}

TEST(MainWindow, StacksTheCornerBoxAndTheBarsAboveTheCanvas) {
    std::vector<HWND> fromTop;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the list runs from top
    // to bottom. The label is not in it: it is a child of the canvas, which the last check of the
    // test confirms.
    for (HWND child = GetWindow(win32::mainWindowHandle(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        fromTop.push_back(child);
    const std::vector<HWND> expected = {
        win32::controlHandle(Control::图片框1), win32::controlHandle(Control::横向滚动条1),
        win32::controlHandle(Control::纵向滚动条1), win32::controlHandle(Control::画板2)};
    EXPECT_EQ(fromTop, expected);
    EXPECT_EQ(GetParent(win32::controlHandle(Control::标签1)),
              win32::controlHandle(Control::画板2));
}

TEST(MainWindow, NativeControlsShowWhatTheProgramWrote) {
    // After the start-up layout, and again after moves that the program makes.
    for (int round = 0; round < 2; ++round) {
        // The second round scrolls the canvas to negative coordinates and hides the corner box, so
        // that stored and native values are compared when they differ from the start-up layout.
        if (round == 1) {
            platform::setControlLeft(Control::画板2, -37);
            platform::setControlTop(Control::画板2, -5);
            platform::setControlVisible(Control::图片框1, false);
        }
        for (Control c : {Control::画板2, Control::标签1, Control::横向滚动条1,
                          Control::纵向滚动条1, Control::图片框1}) {
            SCOPED_TRACE(int(c));
            const HWND window = win32::controlHandle(c);
            const RECT r = rectInParent(window);
            EXPECT_EQ(r.left, platform::controlLeft(c));
            EXPECT_EQ(r.top, platform::controlTop(c));
            EXPECT_EQ(r.right - r.left, platform::controlWidth(c));
            EXPECT_EQ(r.bottom - r.top, platform::controlHeight(c));
            // The style bit is read instead of calling IsWindowVisible, which would also depend on
            // whether the parents are visible.
            EXPECT_EQ(bool(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE),
                      platform::controlVisible(c));
        }
    }
    platform::setControlVisible(Control::图片框1, true);
    setCanvasSize(560, 512);
}

TEST(MainWindow, ScrollBarMessagesMoveTheStoredPositionAndTheCanvas) {
    struct Case {
        Control bar;
        WORD code;
        int before;
        int after;
    };
    // A line step is 1 and a page step 10, and the result is held between 0 and 100: a page up
    // from 5 gives 0, not -5. In the last row 250 - 1 = 249 is cut to the maximum of 100; stepping
    // from an already cut 100 would have given 99.
    const Case cases[] = {
        {Control::横向滚动条1, SB_LINEDOWN, 0, 1},
        {Control::横向滚动条1, SB_PAGEDOWN, 1, 11},
        {Control::横向滚动条1, SB_LINEUP, 11, 10},
        {Control::横向滚动条1, SB_PAGEUP, 5, 0},
        {Control::横向滚动条1, SB_BOTTOM, 3, 100},
        {Control::横向滚动条1, SB_TOP, 100, 0},
        {Control::横向滚动条1, SB_LINEDOWN, 100, 100},
        {Control::横向滚动条1, SB_ENDSCROLL, 7, 7},
        {Control::纵向滚动条1, SB_LINEDOWN, 0, 1},
        {Control::纵向滚动条1, SB_BOTTOM, 0, 100},
        // A stored position beyond a lowered maximum steps from the stored value.
        {Control::纵向滚动条1, SB_LINEUP, 250, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.bar)) + " code " + std::to_string(c.code));
        const HWND bar = win32::controlHandle(c.bar);
        // The maximum and the starting position are set afresh for each row, so no row depends on
        // where the bar before it stopped.
        platform::setScrollMaximum(c.bar, 100);
        platform::setScrollPosition(c.bar, c.before);
        // A scroll bar control notifies its parent, so the message goes to the main window, with
        // the bar's handle in lParam to tell which bar it was.
        SendMessageW(win32::mainWindowHandle(),
                     c.bar == Control::横向滚动条1 ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(c.code, 0),
                     reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(platform::scrollPosition(c.bar), c.after);
        // The native bar is read back too: the position that the program stores and the thumb that
        // the user sees must agree.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(bar, SB_CTL, &info);
        EXPECT_EQ(info.nMin, 0);
        EXPECT_EQ(info.nMax, 100);
        EXPECT_EQ(info.nPos, std::min(c.after, 100));
        // Only a changed position raises the event that moves the canvas.
        if (c.after != c.before) {
            // The canvas moves against the bar, pixel for pixel: position 11 puts its left or top
            // edge at -11.
            EXPECT_EQ(c.bar == Control::横向滚动条1 ? platform::controlLeft(Control::画板2)
                                                    : platform::controlTop(Control::画板2),
                      -c.after);
        }
    }
    for (Control bar : {Control::横向滚动条1, Control::纵向滚动条1})
        platform::setScrollPosition(bar, 0);
    setCanvasSize(560, 512);
}

// WM_DPICHANGED, as Windows sends it when the window moves to a monitor of another scale:
// the window takes the suggested rectangle, the furniture its size at the new DPI (bars,
// corner box, label and its font), and the canvas keeps its device pixels; back at 96 DPI
// everything is as it was.
TEST(MainWindow, DpiChangeRescalesTheFurnitureAndTakesTheSuggestedRectangle) {
    const HWND main = win32::mainWindowHandle();
    RECT before{};
    GetWindowRect(main, &before);
    // The canvas checks at the end of each row hold only in one-to-one mode, where the canvas
    // follows the selection and not the client area.
    ASSERT_TRUE(platform::menuChecked(menu::一比一));
    const platform::Size selection = selectionSize();
    struct Case {
        UINT dpi;
        RECT suggested;
        int bar, corner, labelLeft, labelWidth, fontHeight;
    };
    // The expected sizes are the 96 DPI row times dpi / 96: a bar of 16 is 24 at 144 DPI and 32 at
    // 192. The font height of 21 would be 31.5 at 144 DPI and is expected as 31. The 96 DPI row
    // comes last and suggests the rectangle saved at the start, which puts the window back for
    // later tests.
    const Case cases[] = {
        // Any rectangle the system suggests is taken (this screen is 1920 x 1080: smaller
        // than the window would be at 192 DPI).
        {192, {10, 20, 10 + 1500, 20 + 1000}, 32, 80, 288, 816, 42},
        {144, {50, 20, 50 + 1233, 20 + 1014}, 24, 60, 216, 612, 31},
        {96, before, 16, 40, 144, 408, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DPI " + std::to_string(c.dpi));
        RECT suggested = c.suggested;
        SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        // An exact comparison of doubles is fine here, as 2, 1.5 and 1 are all represented
        // exactly.
        EXPECT_EQ(platform::displayScale(), c.dpi / 96.0);
        RECT frame{};
        GetWindowRect(main, &frame);
        EXPECT_EQ(frame.left, c.suggested.left);
        EXPECT_EQ(frame.top, c.suggested.top);
        EXPECT_EQ(frame.right - frame.left, c.suggested.right - c.suggested.left);
        EXPECT_EQ(frame.bottom - frame.top, c.suggested.bottom - c.suggested.top);

        const platform::Size client = platform::clientSize();
        const RECT hbar = rectInParent(win32::controlHandle(Control::横向滚动条1));
        EXPECT_EQ(hbar.bottom - hbar.top, c.bar);
        EXPECT_EQ(hbar.top, client.height - c.bar);
        // Each bar stops one bar's thickness short of the client edge, leaving the corner where
        // the two would meet free.
        EXPECT_EQ(hbar.right - hbar.left, client.width - c.bar);
        const RECT vbar = rectInParent(win32::controlHandle(Control::纵向滚动条1));
        EXPECT_EQ(vbar.right - vbar.left, c.bar);
        EXPECT_EQ(vbar.left, client.width - c.bar);
        const RECT corner = rectInParent(win32::controlHandle(Control::图片框1));
        EXPECT_EQ(corner.right - corner.left, c.corner);
        EXPECT_EQ(corner.bottom - corner.top, c.corner);
        const RECT label = rectInParent(win32::controlHandle(Control::标签1));
        EXPECT_EQ(label.left, c.labelLeft);
        EXPECT_EQ(label.right - label.left, c.labelWidth);
        LOGFONTW font{};
        ASSERT_NE(GetObjectW(win32::mainWindowState().labelFont.get(), sizeof font, &font), 0);
        // A negative lfHeight asks for a character height rather than a cell height, so the sign
        // is part of what is checked.
        EXPECT_EQ(font.lfHeight, -c.fontHeight);
        // 1∶1: the canvas keeps the selection's device size.
        EXPECT_EQ(platform::controlWidth(Control::画板2), selection.width);
        EXPECT_EQ(platform::controlHeight(Control::画板2), selection.height);
    }
    setCanvasSize(560, 512);
}

// Chooses a menu item as the pop-up would: a posted WM_COMMAND, run from the queue.
void choose(platform::MenuItemId item) {
    // The command is posted and then run by processPendingEvents, so its handler has finished when
    // this function returns and the caller can check the result at once.
    PostMessageW(win32::mainWindowHandle(), WM_COMMAND, win32::commandOfMenuItem(item), 0);
    platform::processPendingEvents();
}

TEST(MainWindow, MinimisingSizesTheCanvasByTheModeAndKeepsOrDiscardsThePicture) {
    const HWND main = win32::mainWindowHandle();
    const auto red = makeBmp(4, 4, 24, false, {}, [](int, int) { return 0xFF0000u; });
    PictureHandle picture(platform::loadPicture(red.data(), red.size()));
    ASSERT_NE(picture, nullptr);
    for (platform::MenuItemId mode : {menu::一比一, menu::自由调整}) {
        SCOPED_TRACE(mode == menu::一比一 ? "1:1" : "free");
        choose(mode);
        // Measured after the mode is chosen, since the choice itself may resize the canvas; these
        // are the sizes that the restored window must show again.
        const int width = platform::controlWidth(Control::画板2);
        const int height = platform::controlHeight(Control::画板2);
        ASSERT_GT(width, 0);
        // The small picture is stretched over the whole canvas, so the first and the last pixel
        // together tell whether all of it survived.
        platform::drawPicture(picture.get(), 0, 0, width, height, platform::ScaleFilter::Nearest);
        ShowWindow(main, SW_MINIMIZE);
        EXPECT_EQ(platform::clientSize().width, 0);
        EXPECT_EQ(platform::controlWidth(Control::画板2), mode == menu::一比一 ? width : 0);
        ShowWindow(main, SW_RESTORE);
        EXPECT_EQ(platform::controlWidth(Control::画板2), width);
        const Picture24 after = canvasPicture();
        ASSERT_EQ(after.width, width);
        ASSERT_EQ(after.height, height);
        // One to one kept the picture; free mode sized the canvas 0 x 0, which discarded it.
        const uint32_t expected = mode == menu::一比一 ? 0xFF0000u : 0xFFFFFFu;
        EXPECT_EQ(after.at(0, 0), expected);
        EXPECT_EQ(after.at(width - 1, height - 1), expected);
    }
    // Back to one-to-one, the mode that the DPI test asserts before it starts.
    choose(menu::一比一);
}

TEST(Events, PendingEventsRunButAQuitRequestStaysQueued) {
    const HWND main = win32::mainWindowHandle();
    // Cleared first, so that finding the item checked afterwards proves that the posted command
    // ran.
    platform::setMenuChecked(menu::刷新2000, false);
    PostMessageW(main, WM_COMMAND, win32::commandOfMenuItem(menu::刷新2000), 0);
    PostQuitMessage(7);
    platform::processPendingEvents();
    // The posted menu command ran ("2000" checked)...
    EXPECT_TRUE(platform::menuChecked(menu::刷新2000));
    // ... and the quit request is still there for the event loop.
    MSG message{};
    // The filter lets only WM_QUIT through, and PM_REMOVE takes it off the queue; left there, it
    // would end the next message loop that met it. The exit code 7 arrives in wParam and shows
    // that it is this test's request.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
    // Put back as it was.
    PostMessageW(main, WM_COMMAND, win32::commandOfMenuItem(menu::刷新1000), 0);
    platform::processPendingEvents();
    EXPECT_TRUE(platform::menuChecked(menu::刷新1000));
}

TEST(Events, CommandsThatAreNoMenuItemsAreIgnored) {
    platform::MenuItemId item = 0;
    // A command number outside the menu must be refused instead of being turned into some item.
    // The round trip below shows that a number made by commandOfMenuItem gives back the same item.
    EXPECT_FALSE(win32::menuItemOfCommand(0, item));
    EXPECT_FALSE(win32::menuItemOfCommand(IDOK, item));
    ASSERT_TRUE(win32::menuItemOfCommand(win32::commandOfMenuItem(menu::关于), item));
    EXPECT_EQ(item, menu::关于);
}

// --- the canvas ---------------------------------------------------------------------------

TEST(Canvas, DrawsPicturesOfEveryDepthPixelForPixel) {
    const std::vector<uint32_t> palette = {
        0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080,
        0x123456, 0x654321, 0xABCDEF, 0xFEDCBA, 0x010203, 0xC0C0C0, 0x7F7F7F, 0xFFFFFF};
    constexpr int w = 13, h = 5; // odd sizes: rows padded differently at each depth
    // Steps of 3 across and 5 down give neighbours different indices, so a shifted or flipped row
    // shows: pixel (2, 1) has index 6 + 5 = 11. At 1 bit the index is reduced modulo 2, which
    // makes a checkerboard.
    auto index = [](int x, int y) { return uint32_t(x * 3 + y * 5) % 16; };
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (bool topDown : {false, true})
            for (bool takeBytes : {false, true}) {
                SCOPED_TRACE(std::to_string(bits) + (topDown ? " bits, top-down" : " bits") +
                             (takeBytes ? ", bytes taken over" : ""));
                // Only the 1-bit files use two colours. For the others the later "% colours"
                // changes nothing, since the index is already below 16.
                const uint32_t colours = bits == 1 ? 2 : 16;
                const std::vector<uint32_t> table(palette.begin(), palette.begin() + colours);
                std::vector<uint8_t> bmp;
                if (bits <= 8)
                    bmp = makeBmp(w, h, bits, topDown, table,
                                  [&](int x, int y) { return index(x, y) % colours; });
                else if (bits == 16)
                    bmp = makeBmp(w, h, bits, topDown, palette, [&](int x, int y) {
                        // With i at most 15, red i, green 31 - i and blue 2i all fit in five bits,
                        // and the green and blue runs differ from the red one, so swapped channels
                        // are noticed. For i = 11 the values are 11, 20 and 22.
                        const uint32_t i = index(x, y);
                        return (i << 10) | ((31 - i) << 5) | (i * 2);
                    });
                else
                    bmp = makeBmp(w, h, bits, topDown, palette,
                                  [&](int x, int y) { return palette[index(x, y)]; });
                const Picture24 drawn = drawnOnCanvas(bmp, w, h, takeBytes);
                ASSERT_EQ(drawn.width, w);
                ASSERT_EQ(drawn.height, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t got = drawn.at(x, y);
                        if (bits == 16) {
                            // 5 bits widen to 8 by shifting, or by repeating the top bits.
                            const uint32_t i = index(x, y);
                            // Both ways of widening are accepted: a value of 20 may come back as
                            // 160 (20 << 3) or as 165 (160 | 20 >> 2).
                            auto widened = [](uint32_t v, uint32_t g) {
                                return g == (v << 3) || g == ((v << 3) | (v >> 2));
                            };
                            EXPECT_TRUE(widened(i, (got >> 16) & 0xFF) &&
                                        widened(31 - i, (got >> 8) & 0xFF) &&
                                        widened(i * 2, got & 0xFF))
                                << x << "," << y << ": " << std::hex << got;
                        } else {
                            EXPECT_EQ(got, palette[index(x, y) % colours]) << x << "," << y;
                        }
                    }
            }
}

TEST(Canvas, ScalesTheWholePictureIntoTheRectangleOnly) {
    // 2 x 2 picture, nearest pixel, into a 4 x 4 rectangle at (3, 2) of a white canvas.
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    for (int bits : {24, 32})
        for (bool takeBytes : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (takeBytes ? " bits, bytes taken over" : " bits"));
            const auto bmp =
                makeBmp(2, 2, bits, false, {}, [&](int x, int y) { return colours[y * 2 + x]; });
            setCanvasSize(0, 0);
            setCanvasSize(10, 8);
            PictureHandle picture = loaded(bmp, takeBytes);
            ASSERT_NE(picture, nullptr);
            platform::drawPicture(picture.get(), 3, 2, 4, 4, platform::ScaleFilter::Nearest);
            const Picture24 canvas = canvasPicture();
            ASSERT_EQ(canvas.width, 10);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x) {
                    // The rectangle covers x from 3 to 6 and y from 2 to 5. Everything outside
                    // must stay white, which catches a picture drawn too large or at the wrong
                    // place.
                    const bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
                    // Every source pixel fills a 2 x 2 block: canvas pixel (5, 2) maps to source
                    // column (5 - 3) / 2 = 1 and row 0, which is green.
                    const uint32_t expected =
                        inside ? colours[((y - 2) / 2) * 2 + (x - 3) / 2] : 0xFFFFFF;
                    EXPECT_EQ(canvas.at(x, y), expected) << x << "," << y;
                }
        }
    // Smooth scaling of a plain picture keeps its colour, and nothing is drawn for no picture.
    const auto grey = makeBmp(3, 3, 24, false, {}, [](int, int) { return 0x336699u; });
    PictureHandle plain(platform::loadPicture(grey.data(), grey.size()));
    platform::drawPicture(plain.get(), 0, 0, 10, 8, platform::ScaleFilter::Smooth);
    // Drawn after the plain picture on purpose: if a null picture cleared or painted anything, the
    // colour check below would see it.
    platform::drawPicture(nullptr, 0, 0, 10, 8, platform::ScaleFilter::Smooth);
    const Picture24 smooth = canvasPicture();
    for (uint32_t v : smooth.rgb)
        EXPECT_EQ(v, 0x336699u);
}

TEST(Canvas, ResizingKeepsThePictureAtTheTopLeftAndWhitensTheRest) {
    const auto bmp = makeBmp(6, 4, 24, false, {}, [](int, int) { return 0x102030u; });
    drawnOnCanvas(bmp, 6, 4);
    // One resize tests both directions: the fourth row is cut off, and columns 6 to 8 are new and
    // must be white.
    setCanvasSize(9, 3); // wider, lower
    Picture24 p = canvasPicture();
    ASSERT_EQ(p.width, 9);
    ASSERT_EQ(p.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(p.at(x, y), x < 6 ? 0x102030u : 0xFFFFFFu) << x << "," << y;
    // Shrunk to nothing the picture is gone; the canvas still hands out a white pixel.
    setCanvasSize(0, 0);
    p = canvasPicture();
    ASSERT_EQ(p.width, 1);
    ASSERT_EQ(p.height, 1);
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFu);
    // Growing again from nothing must not bring back old pixels. The drawing tests rely on this
    // when they size the canvas to 0 x 0 to get a white start.
    setCanvasSize(4, 4);
    for (uint32_t v : canvasPicture().rgb)
        EXPECT_EQ(v, 0xFFFFFFu);
    setCanvasSize(560, 512);
}

TEST(Canvas, RepaintsTheWindowFromTheBackingImage) {
    const auto bmp =
        makeBmp(8, 8, 24, false, {}, [](int x, int) { return x < 4 ? 0xFF0000u : 0x0000FFu; });
    drawnOnCanvas(bmp, 8, 8);
    const HWND canvas = win32::controlHandle(Control::画板2);
    // RDW_UPDATENOW has the canvas painted before the call returns, so the pixels read next are
    // those of a finished repaint.
    RedrawWindow(canvas, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // What the window shows, copied from the screen.
    win32::WindowDC screen(canvas);
    // The two probes lie on either side of the colour change at x = 4. RGB() builds a COLORREF
    // with red in the lowest byte, the reverse of the 0xRRGGBB values given to makeBmp.
    EXPECT_EQ(GetPixel(screen.get(), 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(screen.get(), 6, 6), RGB(0, 0, 255));
    setCanvasSize(560, 512);
}

// --- BMP bytes that are no picture ---------------------------------------------------------

TEST(BmpBytes, AnythingButAWholeUncompressedBmpIsNoPicture) {
    const auto good = makeBmp(4, 3, 8, false, {0x000000, 0xFFFFFF}, [](int, int) { return 1u; });
    // The unspoiled file must be accepted first; otherwise the refusals below would prove nothing
    // about the single field each case changes.
    ASSERT_TRUE(win32::readBmpFile(good.data(), good.size()));
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    // The offsets fit the good file: two table entries put its pixels at 54 + 8 = 62, and three
    // rows of 4 bytes end it at 74. Pixels starting at 54 would thus overlap the table, and
    // removing one byte cuts the last row.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"not BM", [](std::vector<uint8_t>& b) { b[1] = 'A'; }},
        {"headers cut", [](std::vector<uint8_t>& b) { b.resize(40); }},
        {"last row cut", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"pixels beyond the end", [](std::vector<uint8_t>& b) { put32(b, 10, 0x7FFFFFFF); }},
        {"pixels inside the palette", [](std::vector<uint8_t>& b) { put32(b, 10, 54); }},
        {"unknown header size", [](std::vector<uint8_t>& b) { put32(b, 14, 64); }},
        {"width 0", [](std::vector<uint8_t>& b) { put32(b, 18, 0); }},
        {"negative width", [](std::vector<uint8_t>& b) { put32(b, 18, uint32_t(-4)); }},
        {"height 0", [](std::vector<uint8_t>& b) { put32(b, 22, 0); }},
        {"most negative height", [](std::vector<uint8_t>& b) { put32(b, 22, 0x80000000u); }},
        {"2 planes", [](std::vector<uint8_t>& b) { put16(b, 26, 2); }},
        {"2 bits per pixel", [](std::vector<uint8_t>& b) { put16(b, 28, 2); }},
        {"run-length compressed", [](std::vector<uint8_t>& b) { put32(b, 30, BI_RLE8); }},
        {"more colours than 8 bits hold", [](std::vector<uint8_t>& b) { put32(b, 46, 257); }},
        {"huge rows",
         [](std::vector<uint8_t>& b) {
             // At 8 bits such a row takes 2147483648 bytes, one more than a signed 32-bit integer
             // holds, and the rows together far exceed 32 bits. The size check must refuse the
             // file without wrapping round to a small number.
             put32(b, 18, 0x7FFFFFFF);
             put32(b, 22, 0x7FFFFFFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case spoils its own copy, so the faults do not add up.
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        EXPECT_FALSE(win32::readBmpFile(bad.data(), bad.size()));
        EXPECT_EQ(platform::loadPicture(bad.data(), bad.size()), nullptr);
        EXPECT_EQ(platform::makeClipboardBitmap(bad.data(), bad.size()), nullptr);
    }
    EXPECT_EQ(platform::loadPicture(nullptr, 0), nullptr);
}

// The broken-file table and the crash corpus, as the Win32 canvas and clipboard take them:
// a BMP file that the layout parser refuses, or that breaks GDI's own rule, reaches no GDI
// call. The sound layouts that are wrong only in their pixels reach GDI, which draws an
// index past the colour table and masks with gaps or beyond the pixel, and refuses a zero
// mask itself.
const std::set<std::string> kReachGdi = {"colour index beyond the table",
                                         "4-bit index beyond the table", "a zero colour mask",
                                         "a colour mask with gaps", "a 16-bit mask beyond 16 bits"};
// A subset of the names above: these pass the layout check but must still give neither a picture
// nor a clipboard bitmap.
const std::set<std::string> kGdiRefuses = {"a zero colour mask"};

// Separates the layout check (parts) from the two results that also need GDI, because a file can
// pass the first and fail the others.
struct Loaded {
    bool parts = false;
    bool picture = false;
    bool clipboardBitmap = false;
};

Loaded loadEveryWay(const std::vector<uint8_t>& bytes) {
    Loaded loaded;
    loaded.parts = win32::readBmpFile(bytes.data(), bytes.size()).has_value();
    platform::Picture* picture = platform::loadPicture(bytes.data(), bytes.size());
    loaded.picture = picture != nullptr;
    // The releases here and below run even after a refused file, so this helper relies on both
    // functions accepting a null pointer.
    platform::unloadPicture(picture);
    platform::ClipboardBitmap* bitmap = platform::makeClipboardBitmap(bytes.data(), bytes.size());
    loaded.clipboardBitmap = bitmap != nullptr;
    platform::destroyClipboardBitmap(bitmap);
    return loaded;
}

TEST(BmpBytes, BrokenFileTable) {
    for (const fixture::Broken& b : fixture::brokenBmps()) {
        SCOPED_TRACE(b.name);
        const bool reachesGdi = kReachGdi.count(b.name) == 1;
        // Guards the name list against the fixture table: a file listed as reaching GDI must be
        // one for which the table itself expects no refusal from the parser.
        ASSERT_TRUE(!reachesGdi || b.parser == bmpformat::Refusal::None);
        // For the zero colour mask this gives parts true and the other two false; for a file the
        // parser refuses, all three are false. Files are matched by their name text, so renaming
        // one in the fixture changes what is expected here.
        const bool drawn = reachesGdi && kGdiRefuses.count(b.name) == 0;
        const Loaded loaded = loadEveryWay(b.make());
        EXPECT_EQ(loaded.parts, reachesGdi);
        EXPECT_EQ(loaded.picture, drawn);
        EXPECT_EQ(loaded.clipboardBitmap, drawn);
    }
}

TEST(BmpBytes, CrashCorpus) {
    const std::vector<fixture::CorpusFile> corpus = fixture::crashCorpus();
    // Without this an empty corpus would pass, as the loop would check nothing.
    ASSERT_FALSE(corpus.empty());
    for (const fixture::CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        // The named file is expected to load whatever valid() says, since its fault lies in a
        // pixel's index and not in the layout.
        const bool expected = file.valid() || file.name == "index-beyond-table.bmp";
        const Loaded loaded = loadEveryWay(file.bytes);
        EXPECT_EQ(loaded.parts, expected);
        EXPECT_EQ(loaded.picture, expected);
        EXPECT_EQ(loaded.clipboardBitmap, expected);
    }
}

// --- the clipboard --------------------------------------------------------------------------

TEST(Clipboard, HoldsTheCanvasPictureAsAScreenBitmap) {
    // Red grows with x and blue with y, so each of the 15 pixels is different and a mirrored or
    // shifted bitmap cannot match: pixel (4, 2) is 0xCC0088.
    const auto bmp = makeBmp(5, 3, 24, false, {},
                             [](int x, int y) { return uint32_t(x * 0x330000 + y * 0x44); });
    const auto picture = drawnOnCanvas(bmp, 5, 3);
    const std::vector<uint8_t> bytes = platform::takeCanvasPicture();
    platform::ClipboardBitmap* bitmap = platform::makeClipboardBitmap(bytes.data(), bytes.size());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(platform::openClipboard());
    EXPECT_TRUE(platform::emptyClipboard());
    // Once this succeeds the clipboard owns the bitmap, so the test does not destroy it. The order
    // matters: open, empty, set, close.
    ASSERT_TRUE(platform::setClipboardBitmap(bitmap));
    EXPECT_TRUE(platform::closeClipboard());

    // Read back through plain Win32 calls, the way another program would see it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard: it is not deleted here, and it is used only until
    // CloseClipboard. The pixels are copied out before that.
    const auto held = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(held, nullptr);
    BITMAP info{};
    ASSERT_TRUE(GetObjectW(held, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = 5;
    // A negative height asks GetDIBits for the top row first, so that index y * 5 + x matches
    // Picture24's order. At 32 bits a row needs no padding, which makes 15 words enough.
    request.bmiHeader.biHeight = -3;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(15);
    win32::WindowDC screen(nullptr);
    EXPECT_EQ(GetDIBits(screen.get(), held, 0, 3, pixels.data(), &request, DIB_RGB_COLORS), 3);
    CloseClipboard();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixels[size_t(y) * 5 + x] & 0xFFFFFF, picture.at(x, y)) << x << "," << y;

    // Not handed over (the clipboard is not open): the program still owns it and destroys it.
    platform::ClipboardBitmap* refused = platform::makeClipboardBitmap(bytes.data(), bytes.size());
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(platform::setClipboardBitmap(refused));
    platform::destroyClipboardBitmap(refused);
    EXPECT_FALSE(platform::setClipboardBitmap(nullptr));
    setCanvasSize(560, 512);
}

// --- the shell ------------------------------------------------------------------------------

TEST(Shell, SaveDialogSettingsInTheFormsTheDialogTakes) {
    using namespace std::string_literals;
    // The dialog wants each part ended by a NUL and the whole list by one more. The s suffix keeps
    // the embedded NULs in the expected string, which a plain literal would cut at the first one.
    EXPECT_EQ(win32::dialogFilter("JPG图片(*.jpg)|*.jpg|BMP图片(*.bmp)|*.bmp"),
              L"JPG图片(*.jpg)\0*.jpg\0BMP图片(*.bmp)\0*.bmp\0\0"s);
    EXPECT_EQ(win32::dialogFilter(""), L"\0\0"s);
    // The dialog's default extension is given without its dot, so a leading dot is dropped and a
    // name without one passes unchanged.
    EXPECT_EQ(win32::dialogExtension(".jpg"), L"jpg");
    EXPECT_EQ(win32::dialogExtension("png"), L"png");
    EXPECT_EQ(win32::dialogExtension(""), L"");
}

TEST(Shell, TemporaryFolderExistsAndEndsInASeparator) {
    const std::string folder = platform::temporaryFolder();
    ASSERT_FALSE(folder.empty());
    // Callers append a file name directly to the folder, as the next test does, so the separator
    // must already be there.
    EXPECT_EQ(folder.back(), '\\');
    const DWORD attributes = GetFileAttributesW(win32::widen(folder).c_str());
    // Checked before the directory bit, because INVALID_FILE_ATTRIBUTES has every bit set and
    // would pass that test for a missing folder.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Shell, WritesWholeFilesUnderAnyName) {
    const std::string folder = platform::temporaryFolder();
    // The name has Chinese characters and a space, so a path that was not converted properly to
    // UTF-16 would not be found by the wide calls below.
    const std::string path = folder + "截屏 测试.bin";
    ASSERT_TRUE(platform::writeWholeFile(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Written again: truncated to the new bytes.
    ASSERT_TRUE(platform::writeWholeFile(path, {42, 43, 44}));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(win32::widen(path).c_str(), GetFileExInfoStandard, &data));
    // Ten bytes were written first and three afterwards; a file that was overwritten without being
    // truncated would still report 10.
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_TRUE(platform::writeWholeFile(path, {}));
    DeleteFileW(win32::widen(path).c_str());
    // A missing folder is an error and is not created on the way.
    EXPECT_FALSE(platform::writeWholeFile(folder + "no such folder\\x.bin", {1}));
    EXPECT_FALSE(platform::writeWholeFile("", {1}));
}

// --- resources ------------------------------------------------------------------------------

TEST(Resources, RefreshesAndCopiesLeaveNoGdiObjectBehind) {
    const auto bmp = makeBmp(64, 48, 32, false, {}, [](int x, int y) { return uint32_t(x * y); });
    // One round makes and releases a picture, a canvas export and a clipboard bitmap. The handle
    // unloads the picture when the lambda ends, so nothing is meant to outlive a round.
    auto cycle = [&] {
        PictureHandle picture(platform::loadPicture(bmp.data(), bmp.size()));
        platform::drawPicture(picture.get(), 0, 0, 200, 150, platform::ScaleFilter::Smooth);
        const std::vector<uint8_t> bytes = platform::takeCanvasPicture();
        platform::destroyClipboardBitmap(platform::makeClipboardBitmap(bytes.data(), bytes.size()));
    };
    // The canvas gets its size before anything is counted, so a new backing image does not disturb
    // the comparison.
    setCanvasSize(200, 150);
    cycle(); // anything made once for good (caches) is made now
    const win32test::ResourceCounts before = win32test::resourceCounts();
    // Many rounds make even a small leak plain: one object lost per round would show as 300 more
    // at the end.
    for (int i = 0; i < 300; ++i)
        cycle();
    const win32test::ResourceCounts after = win32test::resourceCounts();
    // A count of zero would mean that the counting itself does not work, and the equalities below
    // would then hold for nothing.
    EXPECT_GT(before.gdiObjects, 0u);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(after.userObjects, before.userObjects);
    setCanvasSize(560, 512);
}

} // namespace
