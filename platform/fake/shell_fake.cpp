// The recording fake's shell: a temporary folder set by the test, real file writes that are
// recorded (or fail on request), a scripted save dialog and recorded web addresses.
#include "platform/fake/fake_export.h"

#include <filesystem>
#include <fstream>

namespace fake {

ShellState& shell() {
    static ShellState state;
    return state;
}

void resetShell() {
    shell() = ShellState{};
}

} // namespace fake

namespace platform {

std::string temporaryFolder() {
    return fake::shell().temporaryFolder;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto& s = fake::shell();
    bool ok = false;
    if (!s.failWrites) {
        // Paths are UTF-8; the u8 form keeps them so on Windows too.
        const std::u8string u8(path.begin(), path.end());
        std::ofstream out(std::filesystem::path(u8), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        ok = static_cast<bool>(out);
    }
    s.writes.push_back({path, bytes, ok});
    return ok;
}

void openWebAddress(std::string_view url) {
    fake::shell().webAddressesOpened.emplace_back(url);
}

bool showSaveDialog(SaveDialogSettings& settings) {
    auto& s = fake::shell();
    s.dialogsOpened.push_back(settings);
    if (s.whileDialogOpen)
        s.whileDialogOpen();
    if (s.dialogAnswers.empty())
        return false;
    const std::optional<std::string> answer = s.dialogAnswers.front();
    s.dialogAnswers.pop_front();
    if (!answer)
        return false;
    settings.fileName = *answer;
    return true;
}

} // namespace platform
