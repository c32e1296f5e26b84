// Shared between the recording fake's source files; not for tests.
#pragma once

#include "platform/fake/fake_window.h"

#include <string>

namespace fake::detail {

void record(std::string line);
// The backing image takes the canvas's new size: the old content at the top-left, white
// elsewhere.
void resizeCanvas(int width, int height);

} // namespace fake::detail
