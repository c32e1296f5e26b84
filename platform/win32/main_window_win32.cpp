// The main window on Win32: its classes, its construction from the window description (hidden,
// no event reaching the program meanwhile), its window procedure, and the primitives that
// show, hide, title and measure it.
#include "platform/win32/main_window_win32.h"
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/win32/dpi_win32.h"
#include "platform/win32/menu_win32.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/system_error_win32.h"
#include "platform/win32/utf.h"

#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::Control;
using platform::ControlKind;

namespace win32 {

namespace {

constexpr wchar_t kMainClass[] = L"QuenvaleMainWindow";
constexpr wchar_t kCanvasClass[] = L"QuenvaleCanvas";
constexpr wchar_t kLabelClass[] = L"QuenvaleLabel";
constexpr wchar_t kPictureBoxClass[] = L"QuenvalePictureBox";

HINSTANCE programInstance() {
    return GetModuleHandleW(nullptr);
}

FillBrush makeFill(const platform::Fill& fill) {
    FillBrush brush;
    if (fill.systemButtonFace) {
        brush.handle = GetSysColorBrush(COLOR_BTNFACE);
    } else {
        brush.owned.reset(CreateSolidBrush(colourRef(fill.rgb)));
        brush.handle = brush.owned.get();
    }
    return brush;
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool registerClass(const wchar_t* name, WNDPROC procedure, UINT style, HCURSOR cursor,
                   HICON icon = nullptr, HICON smallIcon = nullptr) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = style;
    c.lpfnWndProc = procedure;
    c.hInstance = programInstance();
    c.hCursor = cursor;
    c.hIcon = icon;
    c.hIconSm = smallIcon;
    c.lpszClassName = name;
    // Backgrounds are filled in WM_ERASEBKGND from the description's colours.
    c.hbrBackground = nullptr;
    return RegisterClassExW(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool registerClasses() {
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // Icons loaded from the program's resources are shared: never destroyed.
    const HICON icon = static_cast<HICON>(
        LoadImageW(programInstance(), MAKEINTRESOURCEW(QUENVALE_ICON_ID), IMAGE_ICON,
                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    const HICON smallIcon = static_cast<HICON>(
        LoadImageW(programInstance(), MAKEINTRESOURCEW(QUENVALE_ICON_ID), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return registerClass(kMainClass, mainProc, CS_HREDRAW | CS_VREDRAW, arrow, icon, smallIcon) &&
           registerClass(kCanvasClass, canvasProc, 0, arrow) &&
           registerClass(kLabelClass, labelProc, CS_HREDRAW | CS_VREDRAW, arrow) &&
           registerClass(kPictureBoxClass, pictureBoxProc, 0, arrow);
}

HWND createControl(const platform::ControlDescription& d, const platform::WindowDescription& w) {
    const HWND parent = d.parent ? controlHandle(*d.parent) : mainWindowHandle();
    // Siblings clip each other, so the stacking order decides what shows where they overlap
    // (the bars and the corner box over a canvas larger than the client area).
    DWORD style =
        WS_CHILD | WS_CLIPSIBLINGS | (d.visible ? WS_VISIBLE : 0) | (d.border ? WS_BORDER : 0);
    const wchar_t* className = kPictureBoxClass;
    std::wstring text;
    switch (d.kind) {
    case ControlKind::Canvas:
        className = kCanvasClass;
        style |= WS_CLIPCHILDREN;
        break;
    case ControlKind::Label:
        className = kLabelClass;
        text = widen(w.label.text);
        break;
    case ControlKind::HorizontalScrollBar:
        className = L"SCROLLBAR";
        style |= SBS_HORZ;
        break;
    case ControlKind::VerticalScrollBar:
        className = L"SCROLLBAR";
        style |= SBS_VERT;
        break;
    case ControlKind::PictureBox:
        className = kPictureBoxClass;
        break;
    }
    return CreateWindowExW(0, className, text.c_str(), style, d.left, d.top, d.width, d.height,
                           parent, nullptr, programInstance(), nullptr);
}

void createLabelFont(const platform::LabelDescription& label) {
    LOGFONTW font{};
    // Negative: the characters' own height, without the font's internal leading.
    font.lfHeight = -label.characterPixelHeight;
    font.lfWeight = label.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = static_cast<BYTE>(label.characterSet);
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // An empty face lets the font mapper pick the system's default face for the character set.
    const std::wstring face = widen(label.faceName);
    std::copy_n(face.c_str(), std::min<size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName);
    MainWindowState& s = mainWindowState();
    s.labelFont.reset(CreateFontIndirectW(&font));
    s.labelTextColour = colourRef(label.textRgb);
}

void showScrollBarSettings(const platform::ScrollBarDescription& d) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
    info.nMin = d.minimum;
    info.nMax = d.maximum;
    info.nPage = 0; // a fixed-size thumb: the whole range 0 ... maximum can be reached
    info.nPos = std::clamp(d.position, d.minimum, d.maximum);
    SetScrollInfo(controlHandle(d.bar), SB_CTL, &info, FALSE);
}

void fillClient(HWND window, HDC dc, HBRUSH brush) {
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
}

bool scrollActionOf(WORD code, platform::common::ScrollAction& action) {
    using platform::common::ScrollAction;
    switch (code) {
    case SB_LINEUP:
        action = ScrollAction::LineBack;
        return true;
    case SB_LINEDOWN:
        action = ScrollAction::LineForward;
        return true;
    case SB_PAGEUP:
        action = ScrollAction::PageBack;
        return true;
    case SB_PAGEDOWN:
        action = ScrollAction::PageForward;
        return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        action = ScrollAction::ThumbMove;
        return true;
    case SB_TOP:
        action = ScrollAction::ToStart;
        return true;
    case SB_BOTTOM:
        action = ScrollAction::ToEnd;
        return true;
    default: // SB_ENDSCROLL: the scroll is over, the position already reported
        return false;
    }
}

void onScrollMessage(WORD code, HWND bar) {
    Control c{};
    platform::common::ScrollAction action{};
    if (!bar || !controlOf(bar, c) || !scrollActionOf(code, action))
        return;
    int thumb = 0;
    if (action == platform::common::ScrollAction::ThumbMove) {
        // The 32-bit tracking position: the message's own 16-bit one would wrap.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(bar, SB_CTL, &info);
        thumb = info.nTrackPos;
    }
    platform::common::onUserScroll(c, action, thumb);
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindowState& s = mainWindowState();
    if (!s.ready || window != s.window)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        fillClient(window, reinterpret_cast<HDC>(wParam), s.background.handle);
        return 1;
    case WM_SIZE: // every change of the client area, minimising and restoring included
        platform::common::onClientSizeChanged();
        return 0;
    case WM_DPICHANGED: {
        // The window moved to a monitor of another scale (or the scale changed): the
        // furniture is scaled again and laid out, then the window takes the size the system
        // suggests, which keeps it under the pointer and lays out once more.
        const UINT dpi = HIWORD(wParam);
        platform::common::onDisplayScaleChanged(static_cast<double>(dpi) / kBaseDpi);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        if (suggested)
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        onScrollMessage(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER: {
        const UINT_PTR id = wParam;
        for (platform::Timer t : {platform::Timer::时钟1, platform::Timer::时钟2})
            if (id == timerId(t))
                platform::common::onNativeTimerTick(t);
        return 0;
    }
    case WM_HOTKEY: {
        // The press is handled at once, inside this message, as the label's feedback event.
        const auto id = static_cast<int32_t>(wParam);
        platform::common::onHotkeyPressed(id);
        return 0;
    }
    case WM_COMMAND: {
        platform::MenuItemId item = 0;
        // Only the pop-up's items: notifications of controls carry their window in lParam.
        if (lParam == 0 && HIWORD(wParam) == 0 && menuItemOfCommand(LOWORD(wParam), item))
            platform::common::onMenuCommand(item);
        return 0;
    }
    case WM_DESTROY:
        // The window is still whole here: the hotkey is released against it.
        platform::common::onMainWindowDestroying();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Every child is gone by now: what the backend made for them goes with them.
        releaseCanvasImage();
        s = MainWindowState{};
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

MainWindowState& mainWindowState() {
    static MainWindowState state;
    return state;
}

HWND mainWindowHandle() {
    return mainWindowState().window;
}

HWND controlHandle(Control c) {
    return mainWindowState().controls[static_cast<int>(c)];
}

bool controlOf(HWND window, Control& c) {
    const MainWindowState& s = mainWindowState();
    for (int i = 0; i < platform::kControlCount; ++i)
        if (window && s.controls[i] == window) {
            c = static_cast<Control>(i);
            return true;
        }
    return false;
}

COLORREF colourRef(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace win32

namespace platform::backend {

Size primaryScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

double primaryScreenScale() {
    return static_cast<double>(win32::primaryDpi()) / win32::kBaseDpi;
}

void applyDisplayScale(const WindowDescription& scaled) {
    win32::createLabelFont(scaled.label);
    InvalidateRect(win32::controlHandle(Control::标签1), nullptr, TRUE);
}

void createMainWindow(const WindowDescription& description, Point outerTopLeft) {
    win32::MainWindowState& s = win32::mainWindowState();
    s = win32::MainWindowState{};
    if (!win32::registerClasses()) {
        win32::keepLastError("RegisterClassExW");
        PostQuitMessage(1); // no window can exist: the event loop ends at once
        return;
    }
    s.background = win32::makeFill(description.background);
    for (const ControlDescription& d : description.controls)
        s.fills[static_cast<int>(d.control)] = win32::makeFill(d.background);
    win32::createLabelFont(description.label);

    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    style |= description.resizable ? WS_THICKFRAME : WS_BORDER;
    style |= description.systemMenu ? WS_SYSMENU : 0;
    style |= description.minimizeBox ? WS_MINIMIZEBOX : 0;
    style |= description.maximizeBox ? WS_MAXIMIZEBOX : 0;
    DWORD exStyle = description.inTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
    exStyle |= description.topmost ? WS_EX_TOPMOST : 0;
    const std::wstring title = win32::widen(description.title);
    // Created without WS_VISIBLE: the program shows it once its start-up has run.
    s.window =
        CreateWindowExW(exStyle, win32::kMainClass, title.c_str(), style, outerTopLeft.x,
                        outerTopLeft.y, description.outerSize.width, description.outerSize.height,
                        nullptr, nullptr, win32::programInstance(), nullptr);
    if (!s.window) {
        win32::keepLastError("CreateWindowExW");
        PostQuitMessage(1);
        return;
    }
    // The window must never be in its own screen grab: without the fade-out of DWM's
    // transitions it is gone from the composed screen as soon as it is hidden.
    const BOOL noTransitions = TRUE;
    s.transitionsDisabled = SUCCEEDED(DwmSetWindowAttribute(
        s.window, DWMWA_TRANSITIONS_FORCEDISABLED, &noTransitions, sizeof noTransitions));

    // Parents first: the label lies in the canvas.
    std::vector<const ControlDescription*> order;
    for (const ControlDescription& d : description.controls)
        order.push_back(&d);
    std::stable_partition(order.begin(), order.end(),
                          [](const ControlDescription* d) { return !d->parent; });
    for (const ControlDescription* d : order)
        s.controls[static_cast<int>(d->control)] = win32::createControl(*d, description);

    for (const ControlDescription& d : description.controls)
        if (d.kind == ControlKind::Canvas)
            win32::createCanvasImage(d.width, d.height);
    for (const ScrollBarDescription& d : description.scrollBars) {
        win32::showScrollBarSettings(d);
        win32::watchScrollBar(win32::controlHandle(d.bar));
    }
    // The first of the list ends on top: each one placed on top in turn, from the bottom.
    for (auto c = description.stackingFromTop.rbegin(); c != description.stackingFromTop.rend();
         ++c)
        SetWindowPos(win32::controlHandle(*c), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    s.ready = true;
}

void setWindowTitle(std::string_view utf8) {
    SetWindowTextW(win32::mainWindowHandle(), win32::widen(utf8).c_str());
}

void showMainWindow() {
    const HWND window = win32::mainWindowHandle();
    ShowWindow(window, SW_SHOW);
    BringWindowToTop(window);
    SetForegroundWindow(window);
}

void hideMainWindow() {
    ShowWindow(win32::mainWindowHandle(), SW_HIDE);
    // Waits until the composed screen no longer shows the window, so that a grab right after
    // this sees what lies beneath. Where DWM does not compose, this returns at once.
    DwmFlush();
}

Size clientSize() {
    const HWND window = win32::mainWindowHandle();
    RECT client{};
    if (!window || IsIconic(window) || !GetClientRect(window, &client))
        return {};
    return {client.right - client.left, client.bottom - client.top};
}

Size outerSize() {
    RECT frame{};
    if (!GetWindowRect(win32::mainWindowHandle(), &frame))
        return {};
    return {frame.right - frame.left, frame.bottom - frame.top};
}

Point cursorPosition() {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

} // namespace platform::backend
