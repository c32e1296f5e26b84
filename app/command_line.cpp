// The Linux program's options and their parser (see command_line.h).
#include "app/command_line.h"

#include <array>
#include <cstddef>

#ifndef QUENVALE_VERSION
#error "app/CMakeLists.txt passes the project's version"
#endif

namespace {

// Row order is the order of the help text. The lambdas capture nothing, which lets them convert to
// the plain function pointer in OptionSpec.
constexpr std::array kOptions{
    OptionSpec{"--help", "-h", "", "show this help and exit",
               [](CommandLine& line, std::string_view) { line.showHelp = true; }},
    OptionSpec{"--version", "-V", "", "show the version and exit",
               [](CommandLine& line, std::string_view) { line.showVersion = true; }},
    OptionSpec{"--capture", "", "",
               "capture the desktop in the running Quenvale, as its hotkey does (start it "
               "when none runs)",
               [](CommandLine& line, std::string_view) { line.capture = true; }},
};

// Matches whole names only, with no abbreviations. The check for an empty short name keeps an
// empty argument from matching a row that has none, such as --capture.
const OptionSpec* findOption(std::span<const OptionSpec> options, std::string_view name) {
    for (const OptionSpec& option : options) {
        if (name == option.longName || (!option.shortName.empty() && name == option.shortName))
            return &option;
    }
    return nullptr;
}

} // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const OptionSpec> commandLineOptions() {
    return kOptions;
}

// Works left to right and stops at the first error; fields set by earlier arguments stay set, so
// callers must check error first.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments,
                             std::span<const OptionSpec> options) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view value;
        bool hasValue = false;
        // Only long names are split, at the first "=": "--name=a=b" gives the value "a=b", while
        // "-h=x" is looked up whole and is unknown.
        if (argument.starts_with("--")) {
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
                hasValue = true;
            }
        }
        const OptionSpec* option = findOption(options, argument);
        if (option == nullptr) {
            line.error = "unknown argument: " + std::string(arguments[i]);
            return line;
        }
        // hasValue, not the text, decides here, so "--help=" is refused although its value is
        // empty.
        if (option->valueName.empty()) {
            if (hasValue) {
                line.error = std::string(option->longName) + " takes no value";
                return line;
            }
        } else if (!hasValue) {
            if (i + 1 == arguments.size()) {
                line.error = std::string(option->longName) + " needs a value (" +
                             std::string(option->valueName) + ")";
                return line;
            }
            // The next argument is taken as it is, even if it starts with a dash, and the
            // increment keeps the loop from parsing it again.
            value = arguments[++i];
        }
        option->apply(line, value);
    }
    return line;
}

std::string versionText() {
    return "quenvale " QUENVALE_VERSION "\n";
}

std::string helpText() {
    std::string text = "Usage: quenvale [OPTION]\n"
                       "Shows the live picture of the monitors and takes screenshots "
                       "(Ctrl+Alt+J).\n\nOptions:\n";
    for (const OptionSpec& option : kOptions) {
        std::string names = "  ";
        if (!option.shortName.empty())
            names += std::string(option.shortName) + ", ";
        names += option.longName;
        if (!option.valueName.empty())
            names += " " + std::string(option.valueName);
        // Pads names to a 24-character column: "  -h, --help" has 12 characters and gets 12
        // spaces. Longer names get two spaces instead, since resize would cut them.
        if (names.size() < 24)
            names.resize(24, ' ');
        else
            names += "  ";
        text += names + std::string(option.help) + "\n";
    }
    return text;
}
