// The Linux program's one option of its own: `--capture` asks a running instance to capture
// as its hotkey does (platform/qt/capture_trigger_qt.h). Other arguments are Qt's.
#pragma once

namespace app {

bool captureRequested(int argc, char** argv);

} // namespace app
