// Keeping the last error, and writing it out when debugging is asked for.
#include "platform/common/last_error.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace platform::common {

namespace {

std::optional<KeptError>& kept() {
    static std::optional<KeptError> error;
    return error;
}

// Read once: the program itself never looks at its environment otherwise.
bool debugging() {
    static const bool on = std::getenv("QUENVALE_DEBUG") != nullptr;
    return on;
}

} // namespace

void keepError(KeptError error) noexcept {
    if (debugging())
        std::fprintf(stderr, "quenvale: %s failed (%lld): %s\n", error.where.c_str(),
                     static_cast<long long>(error.code), error.text.c_str());
    kept() = std::move(error);
}

void keepErrnoError(std::string where, int code) {
    keepError({std::move(where), code, std::generic_category().message(code)});
}

const std::optional<KeptError>& lastError() {
    return kept();
}

void clearLastError() {
    kept().reset();
}

} // namespace platform::common
