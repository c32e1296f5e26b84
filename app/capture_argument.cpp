// `--capture` on the command line (capture_argument.h).
#include "app/capture_argument.h"

#include <string_view>

namespace app {

bool captureRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--capture")
            return true;
    return false;
}

} // namespace app
