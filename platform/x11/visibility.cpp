// The runs of a picture row that lie on some monitor.
#include "platform/x11/visibility.h"

#include <algorithm>

namespace platform::x11 {

Visibility::Visibility(const std::vector<ScreenRect>& monitors, int32_t rootWidth,
                       int32_t rootHeight, int32_t left, int32_t top, int32_t width)
    : left_(left), top_(top), width_(width) {
    // Each monitor is taken by value, so clipping it leaves the caller's list alone.
    for (ScreenRect m : monitors) {
        m.left = std::max(m.left, 0);
        m.top = std::max(m.top, 0);
        m.right = std::min(m.right, rootWidth);
        m.bottom = std::min(m.bottom, rootHeight);
        // A monitor wholly outside the root has no width or height left after clipping and is
        // dropped.
        if (m.left < m.right && m.top < m.bottom)
            monitors_.push_back(m);
    }
}

const std::vector<Span>& Visibility::row(int32_t y) {
    spans_.clear();
    // 64 bits, because `top_` plus `y` may not fit in 32.
    const int64_t sy = int64_t(top_) + y;
    for (const ScreenRect& m : monitors_) {
        if (sy < m.top || sy >= m.bottom)
            continue;
        // From root to picture pixels: with `left_` 100 and `width_` 50, a monitor from 120 to 200
        // gives the run [20, 50).
        const int64_t b = std::max<int64_t>(int64_t(m.left) - left_, 0);
        const int64_t e = std::min<int64_t>(int64_t(m.right) - left_, width_);
        if (b < e)
            spans_.push_back({static_cast<int32_t>(b), static_cast<int32_t>(e)});
    }
    std::sort(spans_.begin(), spans_.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // Merges in place: `n` never passes the run being read. Touching runs join too, so [0, 50),
    // [30, 80), [80, 90) become [0, 90).
    size_t n = 0;
    for (const Span& s : spans_) {
        if (n > 0 && s.begin <= spans_[n - 1].end)
            spans_[n - 1].end = std::max(spans_[n - 1].end, s.end);
        else
            spans_[n++] = s;
    }
    spans_.resize(n);
    return spans_;
}

} // namespace platform::x11
