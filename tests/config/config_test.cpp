/*
 * Checks how lanewatch turns text into settings, from single values (region names, counts) up to
 * whole runs that merge a config file, environment variables and command-line options. Parsing
 * fills a Cli with separate command-line and environment layers; load_settings then puts these
 * over the file's values and the defaults, and check_config reports the same outcome as text with
 * the source of each value. Two pieces of state are shared between steps: the process environment,
 * which has to be set before parse_cli runs, and a single config.toml in a scratch folder, which a
 * later write replaces. Many tests are tables of cases, so a new rule is often one more row.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/check_config.hpp"
#include "config/cli.hpp"
#include "config/file_config.hpp"
#include "config/load_settings.hpp"
#include "config/region.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

TEST(NormalizeRegion, AcceptsEveryTableEntryInAnyCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"na1", "NA1"},  {"NA", "NA1"},   {"euw", "EUW1"}, {"EUW1", "EUW1"}, {"eune", "EUN1"}, {"EUN1", "EUN1"},
        {"kr", "KR"},    {"Br", "BR1"},   {"jp", "JP1"},   {"lan", "LA1"},   {"las", "LA2"},   {"LA2", "LA2"},
        {"oce", "OC1"},  {"tr", "TR1"},   {"ru", "RU"},    {"sg", "SG2"},    {"tw2", "TW2"},   {"vn", "VN2"},
        // Unicode upper-casing: the long s upper-cases to S.
        {"\u017Fg", "SG2"},
    };
    for (const auto& [given, canonical] : cases) {
        auto result = normalize_region(given);
        ASSERT_TRUE(result) << given;
        EXPECT_EQ(*result, canonical) << given;
    }
}

TEST(NormalizeRegion, RejectsOthersWithTheValueAsGiven) {
    // There is no trimming and no prefix matching: "EUN" fails although it begins both EUN1 and
    // EUNE. The last input ends in a byte that is not UTF-8, and the message still has to repeat
    // it unchanged.
    for (std::string given : {"EUN", "LA", " na1", "na1 ", "", "euw\xff"}) {
        auto result = normalize_region(given);
        ASSERT_FALSE(result) << given;
        EXPECT_EQ(result.error().message(), "Unknown region: " + given);
    }
}

// A leading plus and leading zeros are accepted, a minus sign is not, even in "-0". The largest
// 64-bit value passes and the number one above it must be refused, not wrapped round to 0.
TEST(PollInterval, StrictDecimal) {
    EXPECT_EQ(parse_count("0"), 0u);
    EXPECT_EQ(parse_count("+7"), 7u);
    EXPECT_EQ(parse_count("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_count("007"), 7u);
    // A lone "+" shows that a sign needs at least one digit after it. Spaces, hex, exponents and
    // unit suffixes also fail, since the whole text has to be digits after the optional sign.
    for (const char* bad : {"", "+", "-1", "-0", "1.5", " 5", "5 ", "0x10", "1e3", "18446744073709551616", "++1", "5s"}) {
        EXPECT_FALSE(parse_count(bad)) << bad;
    }
}

// The unknown key "other" does not spoil the file. The region stays "jp" as written here; turning
// it into "JP1" happens later, in load_settings.
TEST(FileConfigParse, ReadsKeysAndIgnoresUnknownOnes) {
    auto c = parse_file_config("url = \"https://x\"\nregion = \"jp\"\npoll_interval = 10\nupdate_check = false\nother = 1\n");
    EXPECT_EQ(c.get<&Settings::url>(), "https://x");
    EXPECT_EQ(c.get<&Settings::region>(), "jp");
    EXPECT_EQ(c.get<&Settings::poll_interval>(), 10u);
    EXPECT_EQ(c.get<&Settings::update_check>(), false);
}

// All or nothing: several texts pair a bad value with a valid region line, and that region must
// not survive. Keeping the good half would leave a player with settings that match neither the
// file nor the defaults.
TEST(FileConfigParse, AnyBadKeyOrSyntaxDiscardsTheWholeFile) {
    for (const char* text : {"poll_interval = \"10\"\nregion = \"jp\"\n", "poll_interval = -1\nregion = \"jp\"\n",
                             "region = 5\n", "update_check = \"no\"\nregion = \"jp\"\n", "region = \"jp\n",
                             "poll_interval = 1.5\nregion = \"jp\"\n", "poll_interval = 99999999999999999999\n",
                             // Non-ASCII where the parser looks for white space or a value's end.
                             "r\u00e9gion = \"EUW\"\n", "region = \u00abEUW\u00bb\n", "\u0131"}) {
        auto c = parse_file_config(text);
        EXPECT_TRUE(c.empty()) << text;
    }
}

// Gives each test an empty scratch folder and removes it afterwards, so no config file carries
// over from one test to the next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("lanewatch-config-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Replaces config.toml and returns its path, which is the same on every call, so a test has to
    // load one version before it writes the next. Binary mode keeps line ends and UTF-16 bytes
    // exactly as given. The stream is a temporary, so the file is flushed and closed before the
    // return.
    std::filesystem::path write(const std::string& text) {
        auto path = dir_ / "config.toml";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir_;
};

TEST_F(SettingsTest, DefaultsWithoutFileOrOptions) {
    auto s = load_settings(Cli{}, dir_ / "missing.toml");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->url, DEFAULT_SERVICE_URL);
    EXPECT_EQ(s->region, "NA1");
    EXPECT_EQ(s->poll_interval, 5u);
    EXPECT_FALSE(s->debug_ocr);
    EXPECT_TRUE(s->update_check);
    // No path at all is a different input from a path with no file behind it; both must end in the
    // defaults, without an error.
    auto none = load_settings(Cli{}, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->region, "NA1");
}

TEST_F(SettingsTest, CommandLineBeatsFileFieldByField) {
    auto path = write("poll_interval = 10\nregion = \"jp\"\n");
    auto s = load_settings(Cli{}, path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->poll_interval, 10u);
    EXPECT_EQ(s->region, "JP1");
    Cli cli;
    // Only the interval is set on the command line, so 2 replaces the file's 10 while the region
    // still comes from the file. An override that replaced whole layers would lose JP1 here.
    cli.command_line.set<&Settings::poll_interval>(2u);
    s = load_settings(cli, path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->poll_interval, 2u);
    EXPECT_EQ(s->region, "JP1");
}

TEST_F(SettingsTest, UpdateCheckCanOnlyBeTurnedOff) {
    Cli no_check;
    // Sets the field directly, without going through parse_cli. False on the command line has to
    // win over true in the file, and false in the file has to win over the default of true.
    no_check.command_line.set<&Settings::update_check>(false);
    auto on = write("update_check = true\n");
    EXPECT_FALSE(load_settings(no_check, on)->update_check);
    EXPECT_TRUE(load_settings(Cli{}, on)->update_check);
    auto off = write("update_check = false\n");
    EXPECT_FALSE(load_settings(Cli{}, off)->update_check);
}

// Sets one environment variable for the length of a scope; a null value makes sure that it is
// unset. The name is kept as a pointer, so it must outlive the guard, as the string literals used
// here do.
struct EnvGuard {
    explicit EnvGuard(const char* name, const char* value) : name_(name) {
        testkit::set_env(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Leaves the variable unset, whatever it held before the guard. After an inner guard on the
    // same name ends, an outer guard's value is therefore not back in force.
    ~EnvGuard() { testkit::set_env(name_, std::nullopt); }
    const char* name_;
};

// A file that cannot be read as text makes load_settings fail, whereas a readable file with bad
// TOML is only ignored and the load goes on with the defaults (see
// AnIgnoredFileSaysItsFirstReason).
TEST_F(SettingsTest, UnreadableFileIsFatalWithTheReadError) {
    auto bad = write("region = \"jp\xff\"\n");
    auto s = load_settings(Cli{}, bad);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "the text is not UTF-8 (line 1): save the file as UTF-8");

    // The file has to go first, because a folder cannot be created under a name that a file still
    // holds.
    std::filesystem::remove(bad);
    std::filesystem::create_directory(bad);
    s = load_settings(Cli{}, bad);
    ASSERT_FALSE(s);
#ifdef _WIN32
    EXPECT_EQ(s.error().message(), "Permission denied");  // what opening a folder gives there
#else
    EXPECT_EQ(s.error().message(), "Is a directory");
#endif
}

TEST_F(SettingsTest, RegionFromFileIsValidated) {
    const auto path = write("region = \"EUN\"\n");
    auto s = load_settings(Cli{}, path);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "Unknown region: EUN");
    // Where the value was given, for a player who does not remember setting it.
    EXPECT_EQ(s.error().causes(), std::vector<std::string>{"set in " + path.string()});
    Cli cli;
    // The file's "EUN" is just as wrong, but the environment overrides it, so only the value that
    // wins is checked, and the cause names the variable and not the file.
    cli.environment.set<&Settings::region>("xx");
    s = load_settings(cli, path);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "Unknown region: xx");
    EXPECT_EQ(s.error().causes(), std::vector<std::string>{"set by the environment variable LANEWATCH_REGION"});
}

// Parses options as a real command line would pass them, with the program name put in front as the
// first argument. EXPECT is used because ASSERT cannot stand in a function that returns a value;
// after a failed parse the caller goes on with a default Cli.
Cli parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lanewatch");
    auto parsed = parse_cli(static_cast<int>(args.size()), args.data());
    EXPECT_TRUE(std::holds_alternative<Cli>(parsed));
    return std::holds_alternative<Cli>(parsed) ? std::get<Cli>(parsed) : Cli{};
}

// Gives the exit status when parsing ends the program, or -1 when it yields a Cli. A comparison
// with 2 therefore also fails if bad input is accepted by mistake.
int parse_status(std::vector<const char*> args) {
    args.insert(args.begin(), "lanewatch");
    auto parsed = parse_cli(static_cast<int>(args.size()), args.data());
    return std::holds_alternative<CliExit>(parsed) ? std::get<CliExit>(parsed).status : -1;
}

TEST(ParseCli, BothValueFormsAndEnvironmentFallback) {
    EnvGuard region("LANEWATCH_REGION", "kr");
    EnvGuard poll("LANEWATCH_POLL_INTERVAL", "+9");
    EnvGuard url("LANEWATCH_URL", nullptr);
    auto cli = parse({"--region=br", "--url", "http://a", "--debug-ocr", "--preview", "x.json"});
    EXPECT_EQ(cli.command_line.get<&Settings::region>(), "br");
    EXPECT_EQ(cli.command_line.get<&Settings::url>(), "http://a");
    EXPECT_EQ(cli.environment.get<&Settings::poll_interval>(), 9u);
    EXPECT_EQ(cli.command_line.get<&Settings::debug_ocr>(), true);
    EXPECT_EQ(cli.preview, std::filesystem::path("x.json"));
    EXPECT_EQ(parse({}).environment.get<&Settings::region>(), "kr");
}

TEST(ParseCli, HistoryFromFlagElseEnvironment) {
    EnvGuard env("LANEWATCH_HISTORY", nullptr);
    // An unset variable must give no value at all, not false, or it would hide what the file says
    // about history.
    EXPECT_EQ(parse({}).environment.get<&Settings::history>(), std::nullopt);
    EXPECT_EQ(parse({"--no-history"}).command_line.get<&Settings::history>(), false);
    for (const auto& [text, value] : std::vector<std::pair<const char*, bool>>{
             {"false", false}, {"OFF", false}, {"0", false}, {"True", true}, {"yes", true}}) {
        // This guard lasts for one iteration, so each word is tested alone. The words are matched
        // in any case: "OFF" gives false and "True" gives true.
        EnvGuard set("LANEWATCH_HISTORY", text);
        EXPECT_EQ(parse({}).environment.get<&Settings::history>(), value) << text;
    }
    EnvGuard on("LANEWATCH_HISTORY", "true");
    EXPECT_EQ(parse({"--no-history"}).command_line.get<&Settings::history>(), false);
    // With the option given, the environment layer stays empty even though the variable says true.
    // The variable is not taken in at all, which is also why a bad value in it does no harm then.
    EXPECT_EQ(parse({"--no-history"}).environment.get<&Settings::history>(), std::nullopt);
    EnvGuard bad("LANEWATCH_HISTORY", "maybe");
    EXPECT_EQ(parse_status({}), 2);
}

TEST_F(SettingsTest, HistoryMatchPanelAndGuidesSwitches) {
    // One row for each way to combine the sources. The first field stands for a history choice on
    // the command line, the second for the value of LANEWATCH_GUIDES, and the last three are the
    // results. The first row shows the defaults: history on, match panel and guides off.
    struct Case {
        std::optional<bool> cli;
        const char* env_guides;
        const char* file;
        bool history;
        bool match_panel;
        bool guides;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, nullptr, "", true, false, false},
             {std::nullopt, nullptr, "history = false\nmatch_panel = true\nguides = true\n", false, true, true},
             {true, nullptr, "history = false\n", true, false, false},
             {false, nullptr, "history = true\n", false, false, false},
             {std::nullopt, nullptr, "history = \"no\"\nmatch_panel = true\n", true, false, false},  // wrong type: file ignored
             {std::nullopt, "on", "", true, false, true},
             {std::nullopt, "0", "guides = true\n", true, false, false},  // the environment over the file
         }) {
        // Has to come before parse, which reads the variable while building the Cli. Setting it
        // later would have no effect on that Cli.
        EnvGuard guides("LANEWATCH_GUIDES", c.env_guides);
        Cli cli = parse({});  // takes the environment in
        if (c.cli) cli.command_line.set<&Settings::history>(*c.cli);
        auto s = load_settings(cli, write(c.file));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->history, c.history) << c.file;
        EXPECT_EQ(s->match_panel, c.match_panel) << c.file;
        EXPECT_EQ(s->guides, c.guides) << c.file << " / " << (c.env_guides ? c.env_guides : "no variable");
    }
}

// Checks that the history options are stored as typed: "Opponent" keeps its capital and "mid" is
// not translated. The options that were not given stay empty or false.
TEST(ParseCli, HistoryViewAndItsOptions) {
    EXPECT_FALSE(parse({}).show_history);
    const Cli cli = parse({"--history", "--csv", "--champion", "Kai'Sa", "--role=mid"});
    EXPECT_TRUE(cli.show_history);
    EXPECT_TRUE(cli.csv);
    EXPECT_EQ(cli.champion, "Kai'Sa");
    EXPECT_EQ(cli.role, "mid");
    EXPECT_FALSE(parse({"--history"}).csv);
    const Cli by = parse({"--history", "--by", "Opponent", "--mode", "aram"});
    EXPECT_EQ(by.by, "Opponent");
    EXPECT_EQ(by.mode, "aram");
    EXPECT_FALSE(parse({"--history"}).by);
    // They belong to --history, and --by takes one of its three groups.
    for (std::vector<const char*> args : std::vector<std::vector<const char*>>{
             {"--csv"}, {"--champion", "Ahri"}, {"--role", "top"}, {"--history", "--champion"}, {"--by", "role"},
             {"--mode", "aram"}, {"--history", "--by", "lane"}}) {
        // Each of these must end with the usage status: an option without --history, an option
        // without its value, or a group that --by does not know. The row's first argument is
        // printed on failure.
        EXPECT_EQ(parse_status(args), 2) << args.front();
    }
}

TEST(ParseCli, UsageErrorsExitWithTwo) {
    // Clears the variable so that a value from outside cannot be what makes these command lines
    // fail; the status 2 then has to come from the arguments.
    EnvGuard poll("LANEWATCH_POLL_INTERVAL", nullptr);
    for (std::vector<const char*> args : std::vector<std::vector<const char*>>{
             {"--poll-interval", "-1"}, {"--poll-interval=1.5"}, {"--poll-interval", "0x1"}, {"--nope"},
             {"--url"}, {"positional"}, {"-u", "x"}}) {
        EXPECT_EQ(parse_status(args), 2) << args.front();
    }
    EnvGuard bad("LANEWATCH_POLL_INTERVAL", "ten");
    EXPECT_EQ(parse_status({}), 2);
    // The variable still holds "ten" here, yet parsing succeeds, because a given option keeps the
    // variable from being read. It also shows that 0 is a valid interval.
    EXPECT_EQ(parse({"--poll-interval", "0"}).command_line.get<&Settings::poll_interval>(), 0u);
}

TEST(ParseCli, TellsTheCommandLineFromTheEnvironment) {
    EnvGuard url("LANEWATCH_URL", "http://same");
    EnvGuard region("LANEWATCH_REGION", "kr");
    EnvGuard poll("LANEWATCH_POLL_INTERVAL", nullptr);
    EnvGuard history("LANEWATCH_HISTORY", "off");
    // The same value both ways is still the command line's.
    auto cli = parse({"--url", "http://same", "--poll-interval=3"});
    // The empty second argument stands for a file without settings, so a value can come only from
    // the command line, the environment or the defaults. The region remains "kr" as typed, since
    // tracing does not convert it as load_settings does.
    auto traced = trace_settings(cli, {});
    EXPECT_EQ(traced.source_of<&Settings::url>(), SettingSource::CommandLine);
    EXPECT_EQ(traced.settings.region, "kr");
    EXPECT_EQ(traced.source_of<&Settings::region>(), SettingSource::Environment);
    EXPECT_EQ(traced.source_of<&Settings::poll_interval>(), SettingSource::CommandLine);
    EXPECT_EQ(traced.source_of<&Settings::history>(), SettingSource::Environment);
    // The roles are swapped: the region now comes from an option and the URL from the variable.
    // For history both say false, so only the recorded source can show which one was used.
    cli = parse({"--region", "br", "--no-history"});
    traced = trace_settings(cli, {});
    EXPECT_EQ(traced.settings.url, "http://same");
    EXPECT_EQ(traced.source_of<&Settings::url>(), SettingSource::Environment);
    EXPECT_EQ(traced.source_of<&Settings::region>(), SettingSource::CommandLine);
    EXPECT_EQ(traced.settings.history, false);
    EXPECT_EQ(traced.source_of<&Settings::history>(), SettingSource::CommandLine);
    EXPECT_TRUE(parse({"--check-config"}).check_config);
}

// Small slips still find their key: swapped letters, a wrong capital, a hyphen for the underscore,
// one letter too many or too few. "x" is near no key and must give no suggestion, since a wild
// guess would mislead the player.
TEST(ClosestFileKey, SuggestsOnlyNearKeys) {
    EXPECT_EQ(closest_file_key("regoin"), "region");
    EXPECT_EQ(closest_file_key("Region"), "region");
    EXPECT_EQ(closest_file_key("poll-interval"), "poll_interval");
    EXPECT_EQ(closest_file_key("pollinterval"), "poll_interval");
    EXPECT_EQ(closest_file_key("uri"), "url");
    EXPECT_EQ(closest_file_key("match_panels"), "match_panel");
    EXPECT_EQ(closest_file_key("colour"), "color");
    EXPECT_EQ(closest_file_key("ur"), "url");
    EXPECT_EQ(closest_file_key("x"), std::nullopt);
}

// The report's lines that contain `needle`.
std::vector<std::string> lines_with(const std::string& text, const std::string& needle) {
    // Splits at newlines and keeps the lines that hold the needle, without their newline. For
    // "a\nb\n" it looks at "a" and "b" and then stops, so a final newline adds no empty line.
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a newline, end is npos and the length is huge; substr cuts it to
        // what is left, and the check below then ends the loop.
        const std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos) found.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return found;
}

// The colour choice from each source, strongest first: the command line, LANEWATCH_COLOR,
// the file, NO_COLOR (set and not empty), then "auto".
TEST_F(SettingsTest, ColorChoiceFromItsSources) {
    struct Case {
        std::vector<const char*> args;
        const char* env;       // LANEWATCH_COLOR
        const char* file;      // the file's value of color
        const char* no_color;  // NO_COLOR
        const char* color;     // what the program takes
        const char* source;    // as --check-config names it
    };
    // Each row adds a source that should win or lose. In the fifth, the file says never and
    // NO_COLOR is set, but LANEWATCH_COLOR holds "Always", so the result is "always" in small
    // letters, credited to that variable.
    const std::vector<Case> cases = {
        {{}, nullptr, nullptr, nullptr, "auto", "default"},
        {{}, nullptr, nullptr, "1", "never", "environment variable NO_COLOR"},
        {{}, nullptr, nullptr, "", "auto", "default"},  // empty counts as unset
        {{}, nullptr, "always", "1", "always", "file"},
        {{}, "Always", "never", "1", "always", "environment variable LANEWATCH_COLOR"},
        {{"--color", "AUTO"}, "never", "never", "1", "auto", "command line"},
        {{"--color=never"}, nullptr, "always", nullptr, "never", "command line"},
    };
    const auto path = dir_ / "config.toml";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.args.empty() ? "" : c.args.front()) << " env=" << (c.env ? c.env : "-")
                                        << " file=" << (c.file ? c.file : "-") << " NO_COLOR=" << (c.no_color ? c.no_color : "-"));
        EnvGuard env("LANEWATCH_COLOR", c.env);
        EnvGuard no_color("NO_COLOR", c.no_color);
        // Takes away the previous row's file; otherwise a row without a file value would still
        // read the old one.
        std::filesystem::remove(path);
        if (c.file) write(std::string("color = \"") + c.file + "\"\n");
        const Cli cli = parse(c.args);
        auto settings = load_settings(cli, path);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->color, c.color);
        // The report is built from the same Cli and file as the settings above, so the two have to
        // agree on the value. The spaces around "color" in the search pick its table row, and
        // exactly one such row must exist.
        const ConfigCheck check = check_config(cli, path, read_file_config_text(path));
        const auto rows = lines_with(check.text, "  color ");
        ASSERT_EQ(rows.size(), 1u) << check.text;
        // The name is padded to 15 characters and the value to 34, then comes a space and the
        // source, so sources line up after 52 characters. A change to the report's columns has to
        // be made here and in the literal lines of CheckConfigExplainsEachCase.
        EXPECT_EQ(rows.front(), fmt::format("  {:<15}{:<34} {}", "color", c.color, c.source));
    }
}

// The preview and the history take only the colours: a region that would stop the dashboard
// does not stop them, a theme of theirs does.
TEST_F(SettingsTest, ScreenSettingsCheckOnlyTheColours) {
    EnvGuard no_color("NO_COLOR", "1");
    write("region = \"nowhere\"\ntheme = \"Mono\"\n");
    auto screen = load_screen_settings(parse({}), dir_ / "config.toml");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->color, "never");
    EXPECT_EQ(screen->theme, "mono");
    // The same file and options make the full load fail on the region, which shows that the screen
    // settings passed only because they skip that check.
    EXPECT_FALSE(load_settings(parse({}), dir_ / "config.toml"));
    auto bad = load_screen_settings(parse({"--theme", "sepia"}), dir_ / "config.toml");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "Unknown theme: sepia");
}

TEST_F(SettingsTest, ColorAndThemeTakeOnlyTheirWords) {
    EnvGuard no_color("NO_COLOR", nullptr);
    EXPECT_EQ(load_settings(parse({"--theme", "ColorBlind"}), std::nullopt)->theme, "colorblind");
    EXPECT_EQ(load_settings(parse({"--theme", "mono"}), std::nullopt)->theme, "mono");
    auto bad = load_settings(parse({"--color", "yes"}), std::nullopt);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "Unknown color choice: yes");
    EXPECT_EQ(bad.error().causes(), std::vector<std::string>{"set by --color"});
    // The British spelling is no alias, so this valid TOML file still holds a theme that would
    // stop the program. The report has to give status 1, the start error and the list of accepted
    // words.
    write("theme = \"colourblind\"\n");
    const Cli cli = parse({});
    const ConfigCheck check = check_config(cli, dir_ / "config.toml", read_file_config_text(dir_ / "config.toml"));
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.text.find("lanewatch stops at start: Unknown theme: colourblind\n"
                              "  theme is one of: default, colorblind, mono (in any case)\n"),
              std::string::npos)
        << check.text;
}

TEST_F(SettingsTest, CheckConfigExplainsEachCase) {
    // A row describes what lies on disk, the arguments and LANEWATCH_REGION, then the expected
    // status and lines. The file text "<txt>" puts the config in config.toml.txt and leaves
    // config.toml absent.
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no file; "<dir>": a folder in its place
        std::vector<const char*> args;
        const char* env_region;
        int status;
        std::vector<std::string> expected;  // lines the report must contain, each as a substring
    };
    // Status 1 means that the file is ignored or unreadable, or that a value stops the start; an
    // absent file or unknown keys give 0. In the unknown key row, "colour = 1" is no type error
    // because the key is not used, and "display" must end its line without a suggestion.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, {}, nullptr, 0,
         {"  does not exist: the defaults apply.", "  url            https://summoners.lanewatch.gg",
          "  region         NA1", "default"}},
        {"good", "region = \"euw\"\npoll_interval = 2\nhistory = false\n", {}, nullptr, 0,
         {"  exists and is used.", "  region         EUW1                               file",
          "  poll_interval  2                                  file",
          "  history        false                              file",
          "  match_panel    false                              default",
          "  guides         false                              default"}},
        {"toml error", "region = \"jp\"\nregion = euw\n", {}, nullptr, 1,
         {"  exists but is IGNORED as a whole, because:", "    line 2, column 10: ",
          "  region         NA1                                default"}},
        {"wrong type", "region = \"jp\"\npoll_interval = \"2\"\nupdate_check = \"no\"\n", {}, nullptr, 1,
         {"    poll_interval (line 2): expected a non-negative integer, got a string",
          "    update_check (line 3): expected true or false, got a string",
          "  region         NA1                                default"}},
        {"negative", "poll_interval = -3\n", {}, nullptr, 1,
         {"    poll_interval (line 1): expected a non-negative integer, got a negative integer"}},
        {"unknown key", "regoin = \"euw\"\ncolour = 1\n[display]\nx = 1\n", {}, nullptr, 0,
         {"  exists and is used.", "  Unknown keys, not used:", "    regoin (line 1): did you mean region?",
          "    colour (line 2): did you mean color?$", "    display (line 3)$", "  region         NA1"}},
        {"environment over file", "region = \"euw\"\nurl = \"https://file\"\n", {"--poll-interval", "9"}, "kr", 0,
         {"  region         KR                                 environment variable LANEWATCH_REGION",
          "  url            https://file                       file",
          "  poll_interval  9                                  command line"}},
        {"unreadable: not UTF-8", "region = \"jp\xff\"\n", {}, nullptr, 1,
         {"  exists but cannot be read: the text is not UTF-8 (line 1): save the file as UTF-8"}},
        {"unreadable: a folder", "<dir>", {}, nullptr, 1, {"  exists but cannot be read: "}},
        {"unknown region", "region = \"EUN\"\n", {}, nullptr, 1,
         {"  region         EUN                                file", "lanewatch stops at start: Unknown region: EUN",
          "  region is one of: NA1 or NA, EUW1 or EUW, EUN1 or EUNE, KR, BR1 or BR, JP1 or JP, LA1 or LAN, LA2 or LAS, "
          "OC1 or OCE, TR1 or TR, RU, SG2 or SG, TW2 or TW, VN2 or VN (in any case)$"}},
        {"saved as config.toml.txt", "<txt>", {}, nullptr, 0,
         {"  does not exist: the defaults apply.",
          "  But config.toml.txt is there: its name ends in .txt, which Windows may hide.",
          "  Rename it to config.toml (with file name extensions shown)."}},
        {"a player's words for the parser's", "poll_interval = 2\nregion = euw\n", {}, nullptr, 1,
         {"    line 2, column 10: text values go in quotes: region = \"euw\"$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard region("LANEWATCH_REGION", c.env_region);
        EnvGuard url("LANEWATCH_URL", nullptr);
        EnvGuard poll("LANEWATCH_POLL_INTERVAL", nullptr);
        EnvGuard history("LANEWATCH_HISTORY", nullptr);
        const auto path = dir_ / "config.toml";
        // An earlier row may have left a file or a folder under this name; remove_all takes
        // either, and does not mind when nothing is there.
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(dir_ / "config.toml.txt");
        // An empty optional is unequal to any string, so the row without a file passes all three
        // branches and nothing is written.
        if (c.file == "<txt>") {
            std::ofstream(dir_ / "config.toml.txt") << "region = \"euw\"\n";
        } else if (c.file == "<dir>") {
            std::filesystem::create_directory(path);
        } else if (c.file) {
            write(*c.file);
        }
        const ConfigCheck check = check_config(parse(c.args), path, read_file_config_text(path));
        EXPECT_EQ(check.status, c.status);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the report begins with the path line.
        EXPECT_EQ(check.text.rfind("Configuration file: " + path.string() + "\n", 0), 0u) << check.text;
        for (const std::string& want : c.expected) {
            // A trailing "$" asks for the whole line to end there.
            const bool whole = !want.empty() && want.back() == '$';
            const std::string text = whole ? want.substr(0, want.size() - 1) : want;
            const auto found = lines_with(check.text, text);
            EXPECT_TRUE(!found.empty() && (!whole || found.front() == text)) << want << "\n" << check.text;
        }
    }
    // With neither a path nor any text there is nothing to complain about, so the check must still
    // succeed.
    EXPECT_EQ(check_config(Cli{}, std::nullopt, std::optional<std::string>{}).status, 0);
}

// UTF-16 text as Windows saves it: a byte-order mark, then each code unit in the given order.
std::string utf16(std::u16string_view text, bool big_endian, bool mark = true) {
    // Without the mark the result begins directly with the text, which the decoder tests use for
    // files that have to be refused.
    std::string out = !mark ? "" : big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Splits each unit into two bytes. The letter r is 0x0072, so little-endian gives 72 00
        // and big-endian 00 72. A character beyond 16 bits is already a surrogate pair in the u""
        // literal and is written as two units.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += big_endian ? high : low;
        out += big_endian ? low : high;
    }
    return out;
}

TEST(DecodeConfigText, ByteOrderMarksAndWhatIsNotUtf8) {
    const std::string fix = ": save the file as UTF-8";
    struct Case {
        const char* name;
        std::string bytes;
        std::string decoded;  // empty: an error whose message is `error`
        std::string error;
    };
    const std::vector<Case> cases = {
        {"plain UTF-8", "region = \"euw\"\n", "region = \"euw\"\n", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBFregion = \"euw\"\n", "region = \"euw\"\n", ""},
        {"UTF-16LE (Notepad's Unicode), CRLF", utf16(u"region = \"euw\"\r\nurl = \"Bj\u00f6rn \U0001F600\"\r\n", false),
         "region = \"euw\"\r\nurl = \"Bj\u00f6rn \U0001F600\"\r\n", ""},
        {"UTF-16BE", utf16(u"region = \"\u20ac\"\n", true), "region = \"\u20ac\"\n", ""},
        {"only the mark", "\xFF\xFE", "", ""},
        {"UTF-16LE without its mark", utf16(u"region = \"euw\"\n", false, false), "",
         "the text has NUL bytes (line 1), as UTF-16 without a byte-order mark has" + fix},
        {"UTF-16BE without its mark, on line 2", "\n" + utf16(u"a = 1", true, false), "",
         "the text has NUL bytes (line 2), as UTF-16 without a byte-order mark has" + fix},
        {"Latin-1 on line 2", "url = \"x\"\nregion = \"M\xfcnchen\"\n", "", "the text is not UTF-8 (line 2)" + fix},
        {"a truncated sequence at the end", "region = \"\xe2\x82", "", "the text is not UTF-8 (line 1)" + fix},
        {"a lone surrogate", utf16(u"a = 1\n", false) + std::string("\x00\xD8", 2), "", "the text is not valid UTF-16 (line 2)" + fix},
        {"a reversed pair", utf16(u"a = 1", true) + std::string("\xDC\x00\xD8\x00", 4), "",
         "the text is not valid UTF-16 (line 1)" + fix},
        {"an odd last byte", utf16(u"a = 1", false) + "x", "", "the text is not valid UTF-16 (line 1)" + fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = decode_config_text(c.bytes);
        // The error field decides which rows must succeed, not the decoded one: a file with only a
        // byte-order mark is valid and decodes to empty text.
        if (c.error.empty()) {
            ASSERT_TRUE(text) << text.error().message();
            EXPECT_EQ(*text, c.decoded);
        } else {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().message(), c.error);
        }
    }
}

// Takes UTF-16 through the whole load, from bytes on disk to settings, with Windows line ends.
// With the mark the file is used like any other; without it the NUL bytes make the load fail
// instead of being ignored as a syntax error would be.
TEST_F(SettingsTest, NotepadsUnicodeFileIsUsed) {
    auto path = write(utf16(u"region = \"jp\"\r\npoll_interval = 3\r\n", false));
    auto s = load_settings(Cli{}, path);
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ(s->region, "JP1");
    EXPECT_EQ(s->poll_interval, 3u);
    EXPECT_FALSE(s->file.ignored);
    EXPECT_EQ(s->file.path, path);

    s = load_settings(Cli{}, write(utf16(u"region = \"jp\"\n", false, false)));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(),
              "the text has NUL bytes (line 1), as UTF-16 without a byte-order mark has: save the file as UTF-8");
}

TEST_F(SettingsTest, AnIgnoredFileSaysItsFirstReason) {
    // Two values have the wrong type, but only the first is kept as the reason, together with a
    // corrected line. The valid region is dropped with the rest, so the default NA1 applies.
    auto s = load_settings(Cli{}, write("region = \"jp\"\npoll_interval = \"2\"\nhistory = 1\n"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->region, "NA1");
    EXPECT_EQ(s->file.ignored,
              "poll_interval (line 2): expected a non-negative integer, got a string (no quotes: poll_interval = 2)");
    s = load_settings(Cli{}, write("region = euw\n"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->file.ignored, "line 1, column 10: text values go in quotes: region = \"euw\"");
    // A missing file is not an ignored one: no reason may be set, or the player would be told of a
    // problem in a file that does not exist.
    s = load_settings(Cli{}, dir_ / "missing.toml");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->file.ignored);
}

TEST(FileDiagnosis, ThePlayersWordsForCommonMistakes) {
    // Each answer gives the position, the rule and a line to copy, built from the player's own key
    // and value where possible. For "poll_interval = 5s" column 18 is the s, and the advice keeps
    // the 5. A trailing comment is left out of the suggested line, and a misspelt key is repeated
    // as it stands.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"region = euw\n", "line 1, column 10: text values go in quotes: region = \"euw\""},
        {"url = https://x.example # mine\n", "line 1, column 7: text values go in quotes: url = \"https://x.example\""},
        {"regoin = euw\n", "line 1, column 10: text values go in quotes: regoin = \"euw\""},
        {"region = \u201Ceuw\u201D\n", "line 1, column 10: text values go in straight double quotes: region = \"euw\""},
        {"region = \u00abEUW\u00bb\n", "line 1, column 10: text values go in straight double quotes: region = \"EUW\""},
        {"update_check = False\n", "line 1, column 16: a switch is true or false, in small letters: update_check = false"},
        {"history = yes\n", "line 1, column 11: a switch is true or false, in small letters: history = true"},
        {"history = maybe\n", "line 1, column 11: a switch is true or false, in small letters: history = true"},
        {"poll_interval = 5s\n", "line 1, column 18: a number is digits only: poll_interval = 5"},
        {"poll_interval = ten\n", "line 1, column 18: a number is digits only, such as: poll_interval = 5"},
        {"region = \"jp\n", "line 1, column 13: the closing quote is missing: region = \"jp\""},
        {"region = 'jp\n", "line 1, column 13: the closing quote is missing: region = 'jp'"},
        {"region = \"jp\"\nregion = \"euw\"\n", "line 2, column 10: region is set twice: keep one of its lines"},
        {"region \"jp\"\n", "line 1, column 8: a key and its value are joined by =: region = \"jp\""},
        {"url = \"C:\\q\"\n",
         "line 1, column 11: in double quotes a backslash starts an escape: write \\\\ for one, or use single quotes: "
         "url = 'C:\\q'"},
        // What it does not know keeps the parser's words.
        {"[display\n", "line 1, column 9: Error while parsing table header: expected ']', saw '\\n'"},
    };
    for (const auto& [text, problem] : cases) {
        const FileDiagnosis d = diagnose_file_config(text);
        // Exactly one problem per text: a syntax error must not bring further messages after it,
        // and no values may be kept from such a file.
        ASSERT_EQ(d.problems.size(), 1u) << text;
        EXPECT_EQ(d.problems.front(), problem) << text;
        EXPECT_TRUE(d.config.empty());
    }
}

TEST(ParseCli, ABadVariableIsNamedAndAGivenOptionIgnoresIt) {
    // Keeps a history variable from outside from failing the rows about the interval, since a bad
    // value in either one ends the parse.
    EnvGuard history("LANEWATCH_HISTORY", nullptr);
    struct Case {
        const char* variable;
        const char* value;
        std::vector<const char*> args;
        std::string error;  // empty: parsed
    };
    // The message names the variable and repeats its value. In the third row the escape byte comes
    // out as the replacement character U+FFFD (bytes EF BF BD), so the terminal shows the rest as
    // plain text and does not act on it.
    const std::vector<Case> cases = {
        {"LANEWATCH_POLL_INTERVAL", "ten", {}, "LANEWATCH_POLL_INTERVAL: expected a whole number, 0 or more, got: ten\n"},
        {"LANEWATCH_POLL_INTERVAL", "-1", {}, "LANEWATCH_POLL_INTERVAL: expected a whole number, 0 or more, got: -1\n"},
        {"LANEWATCH_POLL_INTERVAL", "5\x1b[2J", {}, "LANEWATCH_POLL_INTERVAL: expected a whole number, 0 or more, got: 5\xef\xbf\xbd[2J\n"},
        {"LANEWATCH_HISTORY", "maybe", {}, "LANEWATCH_HISTORY: expected true or false, got: maybe\n"},
        {"LANEWATCH_POLL_INTERVAL", "ten", {"--poll-interval", "3"}, ""},
        {"LANEWATCH_HISTORY", "maybe", {"--no-history"}, ""},
        {"LANEWATCH_POLL_INTERVAL", "", {}, ""},  // empty: unset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        EnvGuard env(c.variable, c.value);
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "lanewatch");
        ::testing::internal::CaptureStderr();
        // Calls parse_cli directly, since the parse helper would report the expected failures as
        // test errors. The captured text is fetched before any check, because an ASSERT that
        // returned early would leave the capture open, and only one can be active at a time.
        const auto parsed = parse_cli(static_cast<int>(args.size()), args.data());
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.error.empty()) {
            EXPECT_TRUE(std::holds_alternative<Cli>(parsed)) << err;
        } else {
            ASSERT_TRUE(std::holds_alternative<CliExit>(parsed));
            EXPECT_EQ(std::get<CliExit>(parsed).status, 2);
            EXPECT_EQ(err, c.error);
        }
    }
    // The option's own bad value is the parser's usage error, naming the option.
    ::testing::internal::CaptureStderr();
    // Here the bad value comes from the option itself, so the message has to name --poll-interval
    // and not the variable, in the argument parser's own words.
    EXPECT_EQ(parse_status({"--poll-interval", "ten"}), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("--poll-interval: invalid digit found in string: ten"),
              std::string::npos);
}

}  // namespace
}  // namespace lanewatch
