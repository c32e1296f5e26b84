// Malformed BMP files, each made from a valid fixture by one change: the reader must refuse
// every one, and the converter must answer -3 for every one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace fixture {

struct Broken {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

const std::vector<Broken>& brokenBmps();

} // namespace fixture
