// Device pixels and Qt's scaled units. The program places everything in device pixels (a
// picture in 1∶1 shows one captured pixel per screen pixel); Qt widgets take scaled
// ("logical") units, device pixels divided by the window's device-pixel ratio.
#pragma once

#include <QPoint>
#include <QRect>

namespace platform::qt {

// The main window's device-pixel ratio; the primary screen's before the window exists.
double deviceRatio();

// The smallest rectangle of scaled units that covers the device rectangle.
QRect coveringLogicalRect(const QRect& device, double ratio);
// The device pixels that a rectangle of scaled units covers.
QRect coveringDeviceRect(const QRect& logical, double ratio);
// A point of the desktop (the pointer's, a pop-up's corner) in device pixels from Qt's
// scaled units, and back. Qt keeps each screen's top-left corner where the device pixels
// have it and scales the rest of the screen: the screen that holds the point decides.
QPoint desktopPointToDevice(const QPoint& logical);
QPoint desktopPointToLogical(const QPoint& device);

// A device length or point in scaled units, and back, rounded to the nearest.
int toLogical(int device, double ratio);
int toDevice(int logical, double ratio);

} // namespace platform::qt
