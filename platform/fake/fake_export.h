// Test-only control of the recording fake's shell and clipboard: the temporary folder it
// names, the files written (and a way to make writing fail), the save dialog's scripted
// answers and the settings it was opened with, the web addresses opened, and a clipboard
// that another program can hold open, with a count of live bitmaps to catch leaks.
#pragma once

#include "platform/clipboard.h"
#include "platform/fake/fake_window.h"
#include "platform/shell.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The fake's clipboard bitmap: the picture decoded from the BMP bytes it was made from.
struct ClipboardBitmap {
    fake::Image image;
    uint64_t serial = 0; // 1, 2, ... in order of making
};

} // namespace platform

namespace fake {

struct WrittenFile {
    std::string path;
    std::vector<uint8_t> bytes;
    bool succeeded = false;
};

struct ShellState {
    // What temporaryFolder() returns.
    std::string temporaryFolder;
    // writeWholeFile really writes the file (so that a real converter can read it) unless
    // this is set: then it writes nothing and reports failure.
    bool failWrites = false;
    // Every writeWholeFile call, in order.
    std::vector<WrittenFile> writes;

    // The save dialog's answers, one per opening: a path closes it with OK and that path,
    // std::nullopt cancels it. With none left it is cancelled.
    std::deque<std::optional<std::string>> dialogAnswers;
    // Runs while the dialog is open (as timer ticks would), before it answers.
    std::function<void()> whileDialogOpen;
    // The settings of each opening, as the dialog received them.
    std::vector<platform::SaveDialogSettings> dialogsOpened;

    std::vector<std::string> webAddressesOpened;
};

ShellState& shell();
void resetShell();

struct ClipboardState {
    // Another program keeps the clipboard open: openClipboard fails.
    bool heldByAnotherProgram = false;
    // makeClipboardBitmap fails as if the display could not make the bitmap.
    bool failMakes = false;

    bool openByUs = false;
    // What the clipboard holds: our bitmap (owned by the clipboard), or another program's
    // data, or nothing.
    platform::ClipboardBitmap* bitmap = nullptr;
    std::string foreignContent;

    // Every call, in order, with its outcome: "make", "make failed", "open", "open failed",
    // "empty", "empty failed", "set", "set failed", "close", "close failed", "destroy".
    std::vector<std::string> calls;
    // Misuse the real platforms would punish: destroying a bitmap the clipboard owns or one
    // already destroyed, handing over a bitmap twice.
    std::vector<std::string> faults;

    // Every bitmap made and not yet destroyed, by the program or by the clipboard.
    std::map<const platform::ClipboardBitmap*, std::unique_ptr<platform::ClipboardBitmap>> live;
    uint64_t made = 0;
};

ClipboardState& clipboard();
// Destroys every live bitmap and starts over with an empty, free clipboard.
void resetClipboard();

} // namespace fake
