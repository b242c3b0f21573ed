/*
 * Turns argv and four environment variables into a Cli, or into an exit status when the program
 * should not go on. parse_cli runs CLI11 over the same arguments twice: the first pass collects
 * the values, environment included, and the second, with the variables detached, shows which
 * values came from argv. Most valued options are bound to local strings and copied over
 * afterwards, because an unset optional in Cli is what lets the configuration file decide. The
 * history variable is read by hand, since its option is a negative flag.
 */
#include "config/cli.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <iostream>

// GCC 12 sees a null string in CLI11's inlined split() that the vector growth cannot produce.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include "platform/file_paths.hpp"

namespace lanewatch {

// Drops one leading "+" and then insists on digits: "+5" gives 5, while "", "+", "-5", "++5" and
// "5s" give nothing.
std::optional<std::uint64_t> parse_poll_interval(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text is known to be digits here, so a failure means overflow: 18446744073709551616, one
    // above the largest 64-bit value, is refused rather than wrapped.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Lower-cases ASCII letters by hand, which keeps the result independent of the locale. Nothing is
// trimmed, so " on" with a leading space is not a switch.
std::optional<bool> parse_switch(std::string_view text) {
    std::string lower;
    for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
    return std::nullopt;
}

std::variant<Cli, CliExit> parse_cli(int argc, const char* const* argv) {
    CLI::App app{"Real-time game-intelligence terminal dashboard for League of Legends: live events, "
                 "CS per minute against your lane opponent and every player's rank and premade party.",
                 COMMAND_NAME};
    app.set_version_flag("-V,--version", std::string(COMMAND_NAME) + " " + VERSION_TEXT);

    Cli cli;
    std::string url;
    std::string region;
    std::string poll_interval;
    std::string preview;

    auto* url_opt = app.add_option("--url", url)->type_name("URL")->envname(URL_ENV);
    auto* region_opt = app.add_option("--region", region)->type_name("REGION")->envname(REGION_ENV);
    // CLI11's own integer parsing accepts more than decimal digits, so the value is checked here.
    auto* poll_opt = app.add_option("--poll-interval", poll_interval)
                         ->type_name("POLL_INTERVAL")
                         ->envname(POLL_INTERVAL_ENV)
                         ->check(CLI::Validator(
                             [](std::string& value) -> std::string {
                                 // For a CLI11 validator an empty string means accepted; any other
                                 // text becomes the usage error.
                                 if (parse_poll_interval(value)) return {};
                                 return "invalid digit found in string: " + value;
                             },
                             "", "POLL_INTERVAL"));
    app.add_flag("--debug-ocr", cli.debug_ocr);
    auto* preview_opt = app.add_option("--preview", preview)->type_name("PATH");
    app.add_flag("--update", cli.update, "Download and install the latest release, then exit");
    app.add_flag("--no-update-check", cli.no_update_check, "Skip the startup check for a newer release");
    // Kept apart from cli.history, which has to stay unset when the flag is absent so that the
    // variable or the file can decide.
    bool no_history = false;
    app.add_flag("--no-history", no_history, "Do not record this run's matches in the match history");
    app.add_flag("--check-config", cli.check_config,
                 "Show the configuration file, why it would be ignored, and where each setting comes from, then exit");
    auto* history_opt = app.add_flag("--history", cli.show_history, "Show the match history, then exit");
    // needs() makes CLI11 report a usage error when --csv comes without --history; --champion and
    // --role below are tied to it in the same way.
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

    // CLI11 derives the help and version exceptions from ParseError, so their handlers must stand
    // before the ParseError one; after it, --help would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return CliExit{app.exit(e)};
    } catch (const CLI::CallForAllHelp& e) {
        return CliExit{app.exit(e)};
    } catch (const CLI::CallForVersion& e) {
        return CliExit{app.exit(e)};
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; CLI11's own error code is dropped in favour of 2.
        app.exit(e);
        return CliExit{2};
    }

    // The count also catches an option given with an empty value, which then overrides the file
    // instead of falling through to it.
    if (url_opt->count() > 0 || !url.empty()) cli.url = url;
    if (region_opt->count() > 0 || !region.empty()) cli.region = region;
    if (poll_opt->count() > 0 || !poll_interval.empty()) cli.poll_interval = parse_poll_interval(poll_interval);
    // The flag wins outright: with --no-history the variable is not read, so even a malformed
    // value in it goes unnoticed. An empty variable counts as unset.
    if (no_history) {
        cli.history = false;
    } else if (const char* env = std::getenv(HISTORY_ENV); env && *env) {
        cli.history = parse_switch(env);
        cli.sources.history = CliSource::Environment;
        if (!cli.history) {
            std::cerr << HISTORY_ENV << ": expected true or false, got: " << env << '\n';
            return CliExit{2};
        }
    }
    if (champion_opt->count() > 0) cli.champion = champion;
    if (role_opt->count() > 0) cli.role = role;
    if (preview_opt->count() > 0) {
        auto path = platform::path_from_utf8(preview);
        if (!path) {
            std::cerr << "Error: " << path.error().message() << '\n';
            return CliExit{1};
        }
        cli.preview = std::move(*path);
    }

    // CLI11 fills an option absent from the command line from its environment variable and
    // counts it as given, so only a second pass without the variables tells the two apart.
    // The first pass accepted these arguments, and the second sees fewer values: it cannot fail.
    std::array env_opts{url_opt, region_opt, poll_opt};
    // This has to come after the values were copied into cli, because the counts tested above
    // still include what the variables supplied.
    for (auto* opt : env_opts) opt->envname("");
    // Forgets the first pass, so that the counts below reflect argv alone.
    app.clear();
    try {
        app.parse(argc, argv);
    } catch (const CLI::Error&) {
    }
    // A value that is set although its option has a count of 0 came from the variable. With both
    // given, the option wins in the first pass and counts 1 here, so the default source,
    // CommandLine, stands.
    if (cli.url && url_opt->count() == 0) cli.sources.url = CliSource::Environment;
    if (cli.region && region_opt->count() == 0) cli.sources.region = CliSource::Environment;
    if (cli.poll_interval && poll_opt->count() == 0) cli.sources.poll_interval = CliSource::Environment;
    return cli;
}

}  // namespace lanewatch
