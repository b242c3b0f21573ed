// lanewatch: entry and dispatch to the five modes (the configuration check, update, preview, the
// match history, the live dashboard).

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/run_app.hpp"
#include "config/check_config.hpp"
#include "config/cli.hpp"
#include "config/load_settings.hpp"
#include "history_view/run_history.hpp"
#include "preview/run_preview.hpp"
#include "platform/console.hpp"
#include "platform/crash_hooks.hpp"
#include "platform/file_paths.hpp"
#include "platform/self_exe.hpp"
#include "support/diag.hpp"
#include "support/error.hpp"
#include "support/http.hpp"
#include "update/update.hpp"
#include "views/palette.hpp"

namespace {

int report(const lanewatch::Error& error) {
    std::cerr << "Error: " << error.report() << '\n';
    return 1;
}

int run(int argc, char** argv) {
    using namespace lanewatch;

    if (auto hooks = platform::install_crash_hooks(); !hooks) return report(hooks.error());
    if (auto http = http_global_init(); !http) return report(http.error());
    diag::install_recorder_from_env();

    auto parsed = parse_cli(argc, argv);
    if (const auto* exit = std::get_if<CliExit>(&parsed)) return exit->status;
    const Cli& cli = std::get<Cli>(parsed);
    if (cli.check_config) {
        const platform::Utf8ConsoleOutput utf8_console;  // paths and values may be any text
        return run_check_config(cli);
    }
    // What an earlier update left beside the executable (the replaced program, abandoned
    // downloads) goes now that it no longer runs.
    remove_update_leftovers();

    if (cli.update) {
        const platform::Utf8ConsoleOutput utf8_console;  // until the message below is written
        auto installed = install_latest_release();
        if (!installed) {
            std::cerr << '\n' << installed.error().message() << '\n';
            return 1;
        }
        return 0;
    }

    // The preview and the history take only the screen's colours from the settings.
    const auto screen = [&]() -> Result<ScreenColours> {
        auto chosen = load_screen_settings(cli);
        if (!chosen) return std::unexpected(std::move(chosen.error()));
        return screen_colours(chosen->color, chosen->theme, platform::console_colour_depth());
    };
    if (cli.preview) {
        auto colours = screen();
        if (!colours) return report(colours.error());
        auto shown = run_preview(*cli.preview, *colours);
        return shown ? 0 : report(shown.error());
    }

    if (cli.show_history) {
        const platform::Utf8ConsoleOutput utf8_console;
        auto colours = screen();
        if (!colours) return report(colours.error());
        history::HistoryOptions options{{cli.champion, cli.role, cli.mode}, cli.csv, std::move(*colours)};
        if (cli.by) options.by = history::group_by_from_key(*cli.by);  // the parser checked it
        auto shown = history::run_history(options);
        return shown ? 0 : report(shown.error());
    }

    auto settings = load_settings(cli);
    if (!settings) return report(settings.error());
    auto result = run_app(std::move(*settings));
    return result ? 0 : report(result.error());
}

}  // namespace

int main(int argc, char** argv) {
    // Windows: the arguments as typed, whatever the code page argv was made in.
    std::vector<std::string> args = lanewatch::platform::command_line_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return run(static_cast<int>(args.size()), pointers.data());
}
