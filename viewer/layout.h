// The three display modes and the layout of canvas, scroll bars and corner box.
#pragma once

#include "platform/ids.h"

enum class ViewMode { OneToOne, Proportional, Free };

// The mode as the check marks hold it: "1∶1" checked -> OneToOne; else "自由调整" checked
// -> Free; else Proportional.
ViewMode currentViewMode();

// The size of what is shown: monitor selectedMonitor's width x height, or the whole
// desktop's for 0 (0 x 0 for a monitor that is not in the table).
platform::Size selectionSize();

// The proportional canvas for a client area and a selection: as large as fits with the
// selection's aspect; the height bound when the client is relatively wider by more than
// 1e-7, else the width bound. Double precision, truncated toward zero. A selection without
// height has no aspect: the canvas is 0 x 0.
platform::Size proportionalCanvasSize(platform::Size client, platform::Size selection);

// Places and sizes the canvas, the scroll bars and the corner box for the current client
// size, mode and selection.
void applyLayout();
// Moves the check mark to the mode's item, puts the canvas at the origin (and, for
// OneToOne, both scroll positions at 0), lays out.
void setViewMode(ViewMode mode);
// Canvas left := -(position of 横向滚动条1); canvas top := -(position of 纵向滚动条1).
void onHorizontalScroll();
void onVerticalScroll();
