// Scaled displays. Pictures are in device pixels; the window's furniture (every fixed size
// of its description: outer size, control places and sizes, the label's font, the scroll
// bars' thickness, the corner box) is its value at 96 DPI times the scale of the monitor the
// window is on, truncated. At scale 1 every value stays what it is.
#pragma once

#include "platform/common/window_description.h"

namespace platform::common {

// The scale itself: a value that is not a positive finite number counts as 1.
double usableScale(double scale);

// value × scale, truncated toward zero. The scale comes as a floating value (DPI / 96, or
// a toolkit's device-pixel ratio such as 1.15): a product that falls short of a whole
// number by a rounding error only counts as that number.
int scaledPixels(int value, double scale);

// The description with every fixed size scaled: outer size, the controls' places and sizes,
// the label's character height. Texts, colours, menu, timers and scroll settings stay.
WindowDescription scaledDescription(const WindowDescription& description, double scale);

// Applies the furniture of a new scale to the open window: the sizes the layout never
// writes (the label's place and size, the bars' thickness, the corner box's size) from the
// scaled description, then the backend's own part (the label's font), then the layout.
// The canvas keeps its device pixels.
void rescaleWindow(double scale);

} // namespace platform::common
