// The main window's fixed description as plain data: frame, title, size, background, the
// child controls with their places, stacking and settings, the timers, the save dialog's
// settings and the right-click menu. The viewer fills it in (viewer/main_window.cpp); a
// backend reads it once to build the native window, and platform/common takes the
// initial geometry, scroll bar and menu states from it.
#pragma once

#include "platform/common/menu_tree.h"
#include "platform/ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A colour 0x00RRGGBB, or the system's button-face colour.
struct Fill {
    uint32_t rgb = 0xFFFFFF;
    bool systemButtonFace = false;
};

enum class ControlKind { Canvas, Label, HorizontalScrollBar, VerticalScrollBar, PictureBox };

struct ControlDescription {
    Control control = Control::画板2;
    ControlKind kind = ControlKind::Canvas;
    // The control it lies in; none for a child of the main window.
    std::optional<Control> parent;
    int left = 0; // in the parent's client area
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool border = false;
    Fill background;
    bool rightButtonOpensMenu = false; // right mouse button pressed -> the context menu
};

struct LabelDescription {
    std::string text; // UTF-8, lines separated by "\r\n"
    uint32_t textRgb = 0;
    bool bold = false;
    int characterPixelHeight = 0;
    int characterSet = 0;  // Windows character set code (GB2312_CHARSET = 134)
    std::string faceName;  // empty: the system's default face for the character set
    bool wordWrap = false; // wrapped at word boundaries and at line breaks
    bool alignLeft = true;
};

struct ScrollBarDescription {
    Control bar = Control::横向滚动条1;
    int minimum = 0;
    int maximum = 0;
    int pageStep = 0;
    int lineStep = 0;
    int position = 0;
    bool thumbTracking = false; // the position follows the thumb while it is dragged
};

struct TimerDescription {
    Timer timer = Timer::时钟1;
    int periodMs = 0; // 0: stopped
};

// Settings of the save-file dialog 通用对话框1 (shown only while the export opens it).
struct SaveDialogDescription {
    Control parent = Control::画板2;
    std::string title;    // empty: the system's default title
    std::string fileName; // empty at creation
    std::string filter;   // "name|pattern|name|pattern|..."
    int filterIndex = 1;  // from 1
    std::string initialFolder;
    std::string defaultExtension;
    bool overwritePrompt = false;
    bool pathMustExist = false;
    bool createPrompt = false;
    bool keepCurrentDirectory = false;
};

struct WindowDescription {
    std::string title; // UTF-8
    Size outerSize;    // the frame included
    Fill background;
    // Frame: resizable border, title bar with system menu, minimise and maximise boxes,
    // movable, in the task bar, not kept on top.
    bool resizable = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool systemMenu = true;
    bool inTaskbar = true;
    bool topmost = false;
    bool menuBar = false;

    std::vector<ControlDescription> controls; // one per Control
    std::vector<Control> stackingFromTop;     // the main window's own children
    LabelDescription label;                   // 标签1
    std::vector<ScrollBarDescription> scrollBars;
    std::vector<TimerDescription> timers;
    SaveDialogDescription saveDialog; // 通用对话框1
    MenuTree menu;                    // the right-click menu with its states at creation

    const ControlDescription& control(Control c) const;
    const ScrollBarDescription& scrollBar(Control bar) const;
};

} // namespace platform
