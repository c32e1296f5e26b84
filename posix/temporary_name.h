// Names for the temporary file that a file is written to before it is renamed into place:
// in the file's folder, hidden on POSIX, and different for every call in every process.
// Uniqueness is only a courtesy: the file is created exclusively, and a name that is taken
// just means another try. Plain C++: the converter's Windows writer names its files alike.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace posix {

// The last part of the name; `processId` keeps processes apart, the counter calls within one,
// and the clock bits make a name hard to guess in advance.
inline std::string temporaryLeafName(unsigned long processId) {
    static std::atomic<uint64_t> counter{0};
    const uint64_t call = counter.fetch_add(1);
    const auto clock =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char leaf[96];
    std::snprintf(leaf, sizeof leaf, ".quenvale-%lx-%llx-%08llx.tmp", processId,
                  static_cast<unsigned long long>(call),
                  static_cast<unsigned long long>((clock ^ (clock >> 29)) & 0xFFFFFFFFu));
    return leaf;
}

} // namespace posix
