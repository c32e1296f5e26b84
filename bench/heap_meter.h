// Bytes on the C heap of this process, counted by the process's own malloc family (see
// heap_meter.cpp): what is in use now and the most that was in use since the last reset.
// Every library of the process allocates through it (Qt, libc, the program), so a picture
// buffer is counted wherever it is made. Link heap_meter.cpp into one benchmark only.
#pragma once

#include <cstdint>

namespace bench::heap {

// Usable bytes of the blocks in use.
int64_t inUse();
// The most bytes in use at any moment since the last resetPeak (or the start).
int64_t peak();
// Starts a new peak from what is in use now.
void resetPeak();

} // namespace bench::heap
