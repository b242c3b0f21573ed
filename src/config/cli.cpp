/*
 * Turns argv and the environment into a Cli, or into an exit status once a message has been
 * printed. Each row of SETTINGS with an option name gets an OptionSlot that CLI11 fills during the
 * parse; afterwards the values go into three separate layers: command line, environment variables
 * and shared convention variables. The modes such as --history and --preview are added by hand
 * beside them. The order matters: options are registered before the parse, and the environment is
 * read after it, when it is known which options were given.
 */
#include "config/cli.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

// GCC 12 sees a null string in CLI11's inlined split() that the vector growth cannot produce.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include "platform/file_paths.hpp"
#include "support/notice.hpp"
#include "support/text.hpp"

namespace lanewatch {

namespace {

// A setting's option as CLI11 holds it until the parse is over.
struct OptionSlot {
    std::size_t row = 0;
    CLI::Option* option = nullptr;
    std::string text{};  // an option's value
    bool flag = false;
};

// The help names the variable that stands in for an absent option, and for a flag the value
// that does what the flag does. The variables are read here, not by CLI11, so that a bad
// value's message names the variable, not the option.
std::string option_help(const SettingRow& row) {
    std::string help(row.option.help);
    if (row.choices) help += ": " + row.choices();
    if (row.env.empty()) return help;
    std::string env = "(Env:" + std::string(row.env);
    // A flag's help shows the value to set, as in "(Env:NAME=false)" for a flag that switches its
    // setting off.
    if (row.option.value_name.empty()) env += row.option.flag_value ? "=true" : "=false";
    return help + (help.empty() ? "" : " ") + env + ")";
}

// Broken at spaces into lines of at most 78 columns, for a terminal of 80.
std::string wrapped(std::string_view text) {
    std::string out;
    std::size_t line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        // The 1 is the space before the word: after 70 columns a word of 7 still fits (78), one of
        // 8 starts a new line. A word longer than 78 stands uncut on a line of its own.
        if (line > 0 && line + 1 + word.size() > 78) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
        // After the last word the rest becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

void add_setting_option(CLI::App& app, OptionSlot& slot) {
    const SettingRow& row = SETTINGS[slot.row];
    const std::string name(row.option.name);
    // An empty value name marks a flag. CLI11 needs slot.flag as a target, but the setting's value
    // is later taken from the row's flag_value.
    if (row.option.value_name.empty()) {
        slot.option = app.add_flag(name, slot.flag, option_help(row));
        return;
    }
    slot.option = app.add_option(name, slot.text, option_help(row))->type_name(std::string(row.option.value_name));
    // CLI11's own number parsing accepts more than decimal digits, so the value is checked here.
    if (!std::holds_alternative<std::string Settings::*>(row.field)) {
        // CLI11 reads an empty string from a validator as "accepted" and any other as the error
        // text. Capturing the row by reference is fine because it refers to an element of
        // SETTINGS, not to a local, and the check runs after this function has returned.
        slot.option->check(CLI::Validator(
            [&row](std::string& value) -> std::string {
                if (parse_setting(row, value)) return {};
                if (std::holds_alternative<std::uint64_t Settings::*>(row.field)) {
                    return "invalid digit found in string: " + value;
                }
                return "expected " + std::string(kind_words(row).text) + ", got: " + value;
            },
            "", std::string(row.option.value_name)));
    }
}

}  // namespace

std::variant<Cli, CliExit> parse_cli(int argc, const char* const* argv) {
    CLI::App app{"Real-time game-intelligence terminal dashboard for League of Legends: live events, "
                 "CS per minute against your lane opponent and every player's rank and premade party.",
                 COMMAND_NAME};
    // The version alone on the first line: the updater checks a new copy by it.
    app.set_version_flag("-V,--version", std::string(COMMAND_NAME) + " " + VERSION_TEXT + "\n\n" + wrapped(kNotice));

    Cli cli;
    std::vector<OptionSlot> slots;
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        if (!SETTINGS[i].option.name.empty()) slots.push_back({.row = i});
    }
    // Only once the vector is complete: CLI11 keeps references to each slot's text and flag, and a
    // push_back that reallocated would leave them dangling.
    for (OptionSlot& slot : slots) add_setting_option(app, slot);

    std::string preview;
    auto* preview_opt =
        app.add_option("--preview", preview, "Show an answer of the game client saved with the s key, without a game running")
            ->type_name("PATH");
    app.add_flag("--update", cli.update, "Download and install the latest release, then exit");
    app.add_flag("--check-config", cli.check_config,
                 "Show the configuration file, why it would be ignored, and where each setting comes from, then exit");
    // The options that need this one make CLI11 raise a parse error when given without --history,
    // so they end in status 2 below.
    auto* history_opt = app.add_flag("--history", cli.show_history, "Show the match history, then exit");
    app.add_flag("--csv", cli.csv, "With --history: write the history as CSV to standard output")->needs(history_opt);
    std::string champion;
    std::string role;
    auto* champion_opt = app.add_option("--champion", champion, "With --history: only games of this champion")
                             ->type_name("NAME")
                             ->needs(history_opt);
    auto* role_opt =
        app.add_option("--role", role, "With --history: only games in this role (top, jungle, mid, bot, support)")
            ->type_name("ROLE")
            ->needs(history_opt);
    std::string mode;
    std::string by;
    auto* mode_opt = app.add_option("--mode", mode,
                                    "With --history: games of this mode (ARAM, Arena, ...) in the chart and the "
                                    "figures, and only those in the table; without it Summoner's Rift games in the "
                                    "chart and the figures")
                         ->type_name("MODE")
                         ->needs(history_opt);
    // The word is accepted in any case and kept as typed, so code that compares cli.by has to
    // ignore case too.
    auto* by_opt = app.add_option("--by", by,
                                  "With --history: figures of the finished matches by champion, role or lane "
                                  "opponent (with --csv as CSV)")
                       ->type_name("GROUP")
                       ->check(CLI::IsMember({"champion", "role", "opponent"}, CLI::ignore_case))
                       ->needs(history_opt);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return CliExit{app.exit(e)};
    } catch (const CLI::CallForAllHelp& e) {
        return CliExit{app.exit(e)};
    } catch (const CLI::CallForVersion& e) {
        return CliExit{app.exit(e)};
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; CLI11's own exit code is dropped in favour of 2 for
        // every usage error.
        app.exit(e);
        return CliExit{2};
    }

    for (const OptionSlot& slot : slots) {
        const SettingRow& row = SETTINGS[slot.row];
        if (slot.option->count() > 0) {
            // The validator has already refused numbers and other non-string values that
            // parse_setting() cannot read.
            cli.command_line[slot.row] =
                row.option.value_name.empty() ? SettingValue(row.option.flag_value) : parse_setting(row, slot.text);
        }
    }
    // A variable stands in for an option only when the option is absent; an empty one counts as unset.
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        const SettingRow& row = SETTINGS[i];
        // With its option given, the variable is not even looked at, so a bad value in it does not
        // stop the program.
        if (row.env.empty() || cli.command_line[i]) continue;
        const char* env = std::getenv(std::string(row.env).c_str());
        if (!env || !*env) continue;
        cli.environment[i] = parse_setting(row, env);
        // The first variable that does not parse ends the run; later ones are not reported.
        if (!cli.environment[i]) {
            std::cerr << row.env << ": expected " << kind_words(row).text << ", got: " << printable_line(env) << '\n';
            return CliExit{2};
        }
    }

    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        const SettingRow& row = SETTINGS[i];
        if (row.convention_env.empty()) continue;
        const char* env = std::getenv(std::string(row.convention_env).c_str());
        // Only the variable's presence counts, not its content: NO_COLOR=0 works like NO_COLOR=1.
        // It is recorded even if the option or the setting's own variable was given, as the layers
        // stay separate here.
        if (env && *env) cli.convention[i] = parse_setting(row, row.convention_value);
    }

    // count() tells an option given with an empty value from one not given, which stays nullopt.
    if (champion_opt->count() > 0) cli.champion = champion;
    if (role_opt->count() > 0) cli.role = role;
    if (mode_opt->count() > 0) cli.mode = mode;
    if (by_opt->count() > 0) cli.by = by;
    if (preview_opt->count() > 0) {
        auto path = platform::path_from_utf8(preview);
        if (!path) {
            std::cerr << "Error: " << path.error().message() << '\n';
            return CliExit{1};
        }
        cli.preview = std::move(*path);
    }
    return cli;
}

}  // namespace lanewatch
