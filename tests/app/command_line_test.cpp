// The Linux program's command line: what each argument list asks for, the refusals, and the
// help text that must list every option of the table.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Table-driven checks of the command-line parser and its help text. Each row goes through
// parseCommandLine, and the error text is compared before the result flags. Options that take a
// value are tried with a small table passed in place of the program's own, whose handler writes to
// a shared string that is reset before each row. The help check walks the program's option table
// itself, so an option added there is covered without a change here.
struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    bool help;
    bool version;
    bool capture;
    std::string error; // empty: accepted
};

TEST(CommandLine, ArgumentLists) {
    // The array size must follow the rows: one too many does not compile, while one too few leaves
    // a value-initialized Case with a null name.
    const std::array<Case, 14> cases{{
        {"nothing", {}, false, false, false, ""},
        {"--help", {"--help"}, true, false, false, ""},
        {"-h", {"-h"}, true, false, false, ""},
        {"--version", {"--version"}, false, true, false, ""},
        {"-V", {"-V"}, false, true, false, ""},
        {"both", {"--version", "-h"}, true, true, false, ""},
        {"a word", {"shot.png"}, false, false, false, "unknown argument: shot.png"},
        {"Qt's option", {"-platform", "xcb"}, false, false, false, "unknown argument: -platform"},
        {"prefix of an option", {"--vers"}, false, false, false, "unknown argument: --vers"},
        {"value for a flag", {"--help=yes"}, false, false, false, "--help takes no value"},
        {"unknown after known", {"--version", "-x"}, false, false, false, "unknown argument: -x"},
        {"--capture", {"--capture"}, false, false, true, ""},
        {"--capture with --help", {"--capture", "--help"}, true, false, true, ""},
        {"value for --capture", {"--capture=now"}, false, false, false, "--capture takes no value"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.error, c.error);
        // The flags of a refused row are not compared, so its false values claim nothing: for
        // "--version" then "-x" only the error text counts.
        if (c.error.empty()) {
            EXPECT_EQ(line.showHelp, c.help);
            EXPECT_EQ(line.showVersion, c.version);
            EXPECT_EQ(line.capture, c.capture);
        }
    }
}

// An option with a value, as the table allows: both spellings, and a missing value.
std::string lastValue;
// The handler can have an empty capture list because lastValue has static storage.
const std::array kWithValue{
    OptionSpec{"--out", "-o", "FILE", "write FILE",
               [](CommandLine&, std::string_view value) { lastValue = value; }},
};

TEST(CommandLine, OptionsWithValues) {
    struct ValueCase {
        std::vector<std::string_view> arguments;
        std::string value;
        std::string error;
    };
    // "-o" followed by "--out" expects the value "--out": the next argument is taken even when it
    // looks like an option.
    const std::array<ValueCase, 5> cases{{
        {{"--out", "a.png"}, "a.png", ""},
        {{"--out=b.png"}, "b.png", ""},
        {{"-o", "--out"}, "--out", ""},
        {{"--out="}, "", ""},
        {{"--out"}, "unset", "--out needs a value (FILE)"},
    }};
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // Tells an empty value from none: "--out=" must overwrite this with "", while a lone
        // "--out" must leave it, showing that the handler did not run.
        lastValue = "unset";
        const CommandLine line = parseCommandLine(c.arguments, kWithValue);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(lastValue, c.value);
    }
}

TEST(CommandLine, HelpListsEveryOption) {
    const std::string help = helpText();
    for (const OptionSpec& option : commandLineOptions()) {
        SCOPED_TRACE(std::string(option.longName));
        EXPECT_NE(help.find(std::string(option.longName)), std::string::npos);
        EXPECT_NE(help.find(std::string(option.help)), std::string::npos);
    }
}

} // namespace
