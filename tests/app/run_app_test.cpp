/*
 * Checks that run_app returns an error with a message and at least one cause when standard input
 * is not a terminal.
 */
#include "app/run_app.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lanewatch {
namespace {

// Runs `body` with standard input on /dev/null, so no console can be opened.
template <class F>
auto without_console(F&& body) {
    // The duplicate keeps the original standard input open while descriptor 0 points at /dev/null;
    // the last dup2 puts it back from there.
    const int saved = ::dup(STDIN_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
    auto result = body();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return result;
}

TEST(RunApp, WithoutAConsoleFailsBeforeStartingAnything) {
    Settings settings;
    settings.url = "http://127.0.0.1:9";
    settings.region = "EUW1";
    settings.update_check = false;
    const auto result = without_console([&] { return run_app(settings); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "failed to initialize terminal");
    EXPECT_FALSE(result.error().causes().empty());
}

}  // namespace
}  // namespace lanewatch
