// The main window and its child controls: geometry and visibility are clamped and kept
// here, so that reading a control back gives what the program wrote after the toolkit's
// clamping, whichever backend shows it.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/state.h"
#include "platform/window.h"

namespace platform {

namespace {

// The backend takes all four values at once, so a setter that changes one field resends the other
// three from the stored state.
void apply(Control c) {
    const common::ControlState& s = common::controlState(c);
    backend::applyControlGeometry(c, s.left, s.top, s.width, s.height);
}

} // namespace

void setWindowTitle(std::string_view utf8) {
    backend::setWindowTitle(utf8);
}
void hideMainWindow() {
    backend::hideMainWindow();
}
void showMainWindow() {
    backend::showMainWindow();
}
// Asked of the backend on each call, unlike the control getters below, which answer from the
// stored state.
Size clientSize() {
    return backend::clientSize();
}
Size outerSize() {
    return backend::outerSize();
}
double displayScale() {
    return common::windowState().scale;
}

int controlLeft(Control c) {
    return common::controlState(c).left;
}
int controlTop(Control c) {
    return common::controlState(c).top;
}
int controlWidth(Control c) {
    return common::controlState(c).width;
}
int controlHeight(Control c) {
    return common::controlState(c).height;
}

// The clamped value must be stored before apply, which reads the state again. An offset beyond the
// limit is therefore shown, and later read back, as the limit itself.
void setControlLeft(Control c, int left) {
    common::controlState(c).left = common::clampControlOffset(left);
    apply(c);
}

void setControlTop(Control c, int top) {
    common::controlState(c).top = common::clampControlOffset(top);
    apply(c);
}

// A negative width is stored as 0, so controlWidth then returns 0 and the requested value is lost.
void setControlWidth(Control c, int width) {
    common::controlState(c).width = common::clampControlSize(width);
    apply(c);
}

void setControlHeight(Control c, int height) {
    common::controlState(c).height = common::clampControlSize(height);
    apply(c);
}

bool controlVisible(Control c) {
    return common::controlState(c).visible;
}

// Visibility travels apart from geometry: hiding a control keeps its stored place and size, and
// the geometry setters work on it meanwhile.
void setControlVisible(Control c, bool visible) {
    common::controlState(c).visible = visible;
    backend::applyControlVisible(c, visible);
}

void setLabelText(std::string_view utf8) {
    backend::setLabelText(utf8);
}

Point cursorPosition() {
    return backend::cursorPosition();
}

// Timer ticks, menu commands and the hotkey can be handled before this returns, so control values
// read earlier may be out of date afterwards.
void processPendingEvents() {
    backend::processPendingEvents();
}

} // namespace platform
