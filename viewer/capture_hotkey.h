// The capture hotkey: Ctrl+Alt+J, else Ctrl+Alt+L, registered at start-up; each press hides
// the window, grabs the selection without the window in the way, and shows it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kKeyJ = 74; // virtual-key codes
inline constexpr uint32_t kKeyL = 76;

inline constexpr const char* kTitleWithHotkeyL =
    "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + L 截图";
inline constexpr const char* kHintWithHotkeyL =
    "点击右键打开操作菜单\r\n按CTRL + ALT + L 可以隐藏窗口并截屏";
inline constexpr const char* kHotkeyFailedMessage = "快捷键注册失败,无法快捷截图";
inline constexpr const char* kTitleWithoutHotkey = "Quenvale - 多显示器截屏";

// Where the desktop decides the binding (platform::hotkeyTrigger), the title and the hint
// name the combination it reports, written as the texts above write theirs: KDE's
// "Ctrl+Alt+J" and GNOME's "Press <Control><Alt>j" -> "CTRL + ALT + J". Words that are
// neither keys joined by '+' nor GTK's accelerator notation stay as the desktop wrote them.
std::string hotkeyText(std::string_view desktopWords);
std::string titleWithHotkey(std::string_view hotkey);
std::string hintWithHotkey(std::string_view hotkey);

void registerCaptureHotkey();
// The feedback event of 标签1; both arguments are ignored: every registered hotkey runs
// the same capture sequence.
void onCaptureHotkey(int32_t identifier, int32_t zero);
void releaseCaptureHotkey();
// The desktop bound the hotkey to another combination (the title and the hint name it), or
// withdrew it (the title loses its hint, as when none could be registered).
void onHotkeyRebound(int32_t identifier);
// The desktop refused the hotkey after taking time to answer: Ctrl+Alt+L is asked for after
// J, and the failure is told after L, as when the registration fails at once.
void onHotkeyRefused(int32_t identifier);
