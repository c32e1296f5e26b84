// The Linux program's command line: the options it knows, kept in one table that the parser
// and the --help text both read, so that a new option is one more row (and one more field of
// CommandLine when it carries a setting).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the arguments ask for.
struct CommandLine {
    bool showHelp = false;
    bool showVersion = false;
    // Hand a capture to the running program (platform/qt/capture_trigger_qt.h).
    bool capture = false;
    std::string error; // not empty: the arguments were not understood; says why
};

struct OptionSpec {
    std::string_view longName;  // "--version"
    std::string_view shortName; // "-V", or empty
    std::string_view valueName; // "FILE" for an option that takes a value, else empty
    std::string_view help;      // one line for --help
    void (*apply)(CommandLine& line, std::string_view value);
};

// The options, in the order --help lists them.
std::span<const OptionSpec> commandLineOptions();

// The arguments after the program's name, read with the table of options (the program's own
// by default). An option's value may follow it as the next argument or after "="
// ("--name=value"). Any other argument is an error.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments,
                             std::span<const OptionSpec> options = commandLineOptions());

// "quenvale 1.0.0\n"
std::string versionText();
// Usage and the table of options.
std::string helpText();
