// Which of the pixel formats a compositor offers for a capture into shared memory the
// program asks for, and the row length of such a buffer. Pure code: tested without a
// compositor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform::wayland {

// XRGB8888, else ARGB8888 (rows copied straight into a 32-bit picture), else the first
// offered format that platform/pixels reads; nullopt when it reads none of them. Formats by
// their wl_shm codes.
std::optional<uint32_t> chooseShmFormat(std::span<const uint32_t> offered);

// Bytes per row of a buffer of `width` pixels of `format`, a whole number of 32-bit words
// (what the compositors' pixel libraries take); 0 for a format platform/pixels does not read
// or a row longer than a wl_shm buffer can be.
int32_t shmStride(uint32_t format, int32_t width);

} // namespace platform::wayland
