// Registering, handling and releasing the capture hotkey.
#include "viewer/capture_hotkey.h"

#include "platform/hotkey.h"
#include "platform/window.h"
#include "viewer/core_state.h"
#include "viewer/refresh.h"

#include <algorithm>
#include <optional>

using platform::Control;

namespace {

constexpr uint32_t kCtrlAlt = platform::kModControl | platform::kModAlt;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool isKeyName(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The title and the hint name the combination the desktop reports for the hotkey, where it
// decides the binding; elsewhere they stay as they are. A withdrawn binding is no hotkey.
void nameBoundHotkey() {
    const std::optional<std::string> words = platform::hotkeyTrigger(core::state().hotkeyId);
    if (!words) {
        platform::setWindowTitle(kTitleWithoutHotkey);
        return;
    }
    const std::string text = hotkeyText(*words);
    if (text.empty())
        return;
    platform::setWindowTitle(titleWithHotkey(text));
    platform::setLabelText(hintWithHotkey(text));
}

void appendKey(std::string& text, std::string_view key) {
    if (!text.empty())
        text += " + ";
    for (char c : key)
        text += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// "Ctrl+Alt+J", "CTRL+ALT+j": keys joined by '+' (KDE's words, the portal's own notation).
std::optional<std::string> plusJoinedKeys(std::string_view words) {
    std::string text;
    size_t start = 0;
    while (start <= words.size()) {
        const size_t plus = std::min(words.find('+', start), words.size());
        const std::string_view key = trimmed(words.substr(start, plus - start));
        if (!isKeyName(key))
            return std::nullopt;
        appendKey(text, key);
        start = plus + 1;
    }
    return text;
}

// The modifiers of GTK's accelerator notation, in the texts' words; empty for one not known.
std::string_view acceleratorModifier(std::string_view name) {
    struct Name {
        std::string_view gtk, text;
    };
    static constexpr Name kNames[] = {{"Control", "CTRL"}, {"Ctrl", "CTRL"}, {"Primary", "CTRL"},
                                      {"Alt", "ALT"},      {"Mod1", "ALT"},  {"Shift", "SHIFT"},
                                      {"Super", "SUPER"},  {"Meta", "META"}, {"Hyper", "HYPER"}};
    for (const Name& n : kNames)
        if (n.gtk == name)
            return n.text;
    return {};
}

// "Press <Control><Alt>j" (GNOME 48 and 50): GTK's accelerator notation, after a word or two.
std::optional<std::string> acceleratorKeys(std::string_view words) {
    const size_t open = words.find('<');
    if (open == std::string_view::npos || (open > 0 && words[open - 1] != ' '))
        return std::nullopt;
    std::string_view rest = words.substr(open);
    std::string text;
    while (!rest.empty() && rest.front() == '<') {
        const size_t close = rest.find('>');
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view modifier = acceleratorModifier(rest.substr(1, close - 1));
        if (modifier.empty())
            return std::nullopt;
        appendKey(text, modifier);
        rest.remove_prefix(close + 1);
    }
    if (text.empty() || !isKeyName(rest))
        return std::nullopt;
    appendKey(text, rest);
    return text;
}

} // namespace

std::string hotkeyText(std::string_view desktopWords) {
    const std::string_view words = trimmed(desktopWords);
    if (std::optional<std::string> text = plusJoinedKeys(words))
        return *text;
    if (std::optional<std::string> text = acceleratorKeys(words))
        return *text;
    return std::string(words);
}

std::string titleWithHotkey(std::string_view hotkey) {
    return std::string(kTitleWithoutHotkey) + "  同时按下 " + std::string(hotkey) + " 截图";
}

std::string hintWithHotkey(std::string_view hotkey) {
    return "点击右键打开操作菜单\r\n按" + std::string(hotkey) + " 可以隐藏窗口并截屏";
}

namespace {

// The key the current registration asked for.
uint32_t gClaimedKey = kKeyJ;

// No hotkey at all: the failure told, the title without the hint. At start-up the message
// comes first (the window is not shown yet); once the window is on the screen, its title has
// lost the hint before the message says why.
void tellNoHotkey(bool windowShown) {
    if (windowShown)
        platform::setWindowTitle(kTitleWithoutHotkey);
    platform::showMessageBox(kHotkeyFailedMessage, platform::MessageIcon::Error);
    platform::setWindowTitle(kTitleWithoutHotkey);
}

// Asks for Ctrl+Alt+`key`; after J failed, for L. The texts name L even when L failed too:
// only the title loses the hint then, with the failure told.
void claimHotkey(uint32_t key, bool windowShown) {
    int32_t& hotkeyId = core::state().hotkeyId;
    gClaimedKey = key;
    hotkeyId = platform::registerHotkey(kCtrlAlt, key);
    if (hotkeyId != 0 && key == kKeyJ) {
        nameBoundHotkey();
        return;
    }
    if (hotkeyId == 0 && key == kKeyJ) {
        claimHotkey(kKeyL, windowShown);
        return;
    }
    platform::setWindowTitle(kTitleWithHotkeyL);
    platform::setLabelText(kHintWithHotkeyL);
    if (hotkeyId == 0) {
        tellNoHotkey(windowShown);
        return;
    }
    nameBoundHotkey();
}

} // namespace

void registerCaptureHotkey() {
    claimHotkey(kKeyJ, false);
}

// A refusal comes while the window is on the screen.
void onHotkeyRefused(int32_t identifier) {
    if (identifier == 0 || identifier != core::state().hotkeyId)
        return;
    core::state().hotkeyId = 0;
    if (gClaimedKey == kKeyJ) {
        claimHotkey(kKeyL, true);
        return;
    }
    tellNoHotkey(true);
}

void onHotkeyRebound(int32_t identifier) {
    if (identifier != 0 && identifier == core::state().hotkeyId)
        nameBoundHotkey();
}

void onCaptureHotkey(int32_t, int32_t) {
    pauseRefresh();
    platform::setControlVisible(Control::标签1, false);
    platform::hideMainWindow();
    // Processes pending events first, so the desktop under the vanished window has been
    // repainted before the grab; a further press waiting then runs its own whole sequence.
    manualRefresh();
    platform::setScrollPosition(Control::横向滚动条1, 0);
    platform::setScrollPosition(Control::纵向滚动条1, 0);
    platform::setControlTop(Control::画板2, 0);
    platform::setControlLeft(Control::画板2, 0);
    platform::showMainWindow();
}

void releaseCaptureHotkey() {
    platform::releaseHotkey(core::state().hotkeyId);
}
