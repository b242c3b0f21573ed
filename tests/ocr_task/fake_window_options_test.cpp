// The fake game window's command line, shared by its X11 and Win32 bodies: the end-to-end
// scripts start it with these options, and a wrong one must stop it with the usage line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.hpp"

namespace lanewatch::fake_game {
namespace {

// Builds an argv as main would get it, with the program name first. The strings are taken by value
// because argv needs writable char pointers, and they stay alive until the parser returns. The
// list has no closing null pointer, so the count alone bounds it.
std::expected<WindowOptions, std::string> parse(std::vector<std::string> args, bool with_class) {
    std::string program = "lanewatch-fake-game-window";
    std::vector<char*> argv{program.data()};
    for (auto& arg : args) argv.push_back(arg.data());
    return parse_window_options(static_cast<int>(argv.size()), argv.data(), with_class);
}

TEST(FakeWindowOptions, DefaultsAndEveryOption) {
    const struct {
        std::vector<std::string> args;
        // True for the X11 window, which has a --class option, and false for the Win32 one.
        bool with_class;
        WindowOptions expected;
    } cases[] = {
        {{}, true, WindowOptions{}},
        {{"--value", "168", "--count-up", "--value-file", "cs.txt", "--title", "T", "--class", "C"}, true,
         WindowOptions{.value = 168, .count_up = true, .value_file = "cs.txt", .title = "T", .klass = "C"}},
        {{"--value-file", "cs.txt", "--title", "T"}, false, WindowOptions{.value_file = "cs.txt", .title = "T"}},
    };
    // The first row compares against WindowOptions{} itself and would pass with any defaults, so
    // the literal values are pinned here.
    EXPECT_EQ(WindowOptions{}.value, 57u);
    EXPECT_EQ(WindowOptions{}.title, "League of Legends (TM) Client");
    EXPECT_EQ(WindowOptions{}.klass, "League of Legends");
    for (const auto& c : cases) {
        // The argument count tells the rows apart: 0, 9 and 4.
        SCOPED_TRACE(c.args.size());
        const auto parsed = parse(c.args, c.with_class);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_TRUE(*parsed == c.expected);
    }
}

TEST(FakeWindowOptions, RefusesWithTheUsageOfItsSystem) {
    const std::string x11_usage =
        "usage: lanewatch-fake-game-window [--value N] [--count-up] [--value-file PATH] [--title TEXT] [--class TEXT]\n";
    const std::string win32_usage =
        "usage: lanewatch-fake-game-window [--value N] [--count-up] [--value-file PATH] [--title TEXT]\n";
    // The rows cover an unknown option, options whose value is missing at the end of the line, and
    // --class with a value where the system has no such option. The error must be the exact usage
    // text, newline included.
    const struct {
        std::vector<std::string> args;
        bool with_class;
        std::string usage;
    } cases[] = {
        {{"--colour"}, true, x11_usage},
        {{"--value"}, true, x11_usage},
        {{"--count-up", "--title"}, true, x11_usage},
        {{"--class"}, true, x11_usage},
        {{"--class", "C"}, false, win32_usage},
        {{"--value-file"}, false, win32_usage},
    };
    for (const auto& c : cases) {
        // Taking the front needs at least one argument in each row.
        SCOPED_TRACE(c.args.front() + (c.with_class ? " (X11)" : " (Win32)"));
        const auto parsed = parse(c.args, c.with_class);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.usage);
    }
}

}  // namespace
}  // namespace lanewatch::fake_game
