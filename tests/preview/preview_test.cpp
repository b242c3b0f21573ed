/*
 * Takes game snapshots from a JSON file to the drawn screen. Tests write JSON into a scratch
 * directory, and load_preview turns it into a title and game data or an error. What was loaded is
 * then shown in one of two ways: run_preview_loop works through events queued in a TestBackend, or
 * a ScreenLoop is fed by hand so that the view can be read after each key. The backend's state is
 * fetched before the backend is moved into the terminal, because the test still reads the screen
 * and the leftover events from it afterwards.
 */
#include "preview/preview.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "history/record_json.hpp"
#include "preview/run_preview.hpp"
#include "tui/test_backend.hpp"
#include "views/screen.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

const ScreenColours kColours{theme_palette("default"), tui::ColourDepth::Basic};

namespace fs = std::filesystem;

// The game time of 754.9 s is 12:34, and the one dragon falls at 10:00. activePlayer comes last
// and has its tag line before its name, so a loader that relied on member order would fail on it.
constexpr const char* kSnapshot = R"({
  "gameData": {"gameTime": 754.9, "gameMode": "CLASSIC"},
  "events": {"Events": [
    {"EventName": "GameStart", "EventTime": 0.0, "EventID": 0},
    {"EventName": "DragonKill", "EventTime": 600.0, "KillerName": "Mid", "DragonType": "Fire"}
  ]},
  "allPlayers": [{"team": "ORDER", "riotIdGameName": "Mid", "riotIdTagLine": "EUW", "championName": "Ahri",
                  "position": "MIDDLE", "scores": {"creepScore": 80}}],
  "activePlayer": {"riotIdTagLine": "EUW", "riotIdGameName": "Mid"}
})";

// GoogleTest builds a new fixture object for each test, so every test gets its own directory and
// files of the same name cannot meet.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testkit::make_temp_dir("lanewatch-preview");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is closed at the end of its statement, so the file is complete before
    // the path is returned. Binary mode keeps the bytes as given, which the invalid UTF-8 case
    // needs.
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // A file that loads gives a marker text instead of an error, so an unexpected success shows up
    // as a failed comparison rather than as access to an error that is not there.
    std::string error_of(const std::string& path) {
        auto loaded = load_preview(path);
        return loaded ? std::string("<loaded>") : loaded.error().message();
    }

    fs::path dir_;
};

TEST_F(PreviewTest, ReportsFilesThatCannotBeShown) {
    const std::string missing = (dir_ / "nope.json").string();
    EXPECT_EQ(error_of(missing), "Failed to read " + missing + ": No such file or directory (os error 2)");

    // The byte F6 is "ö" in Latin-1 but occurs nowhere in valid UTF-8. The escape ends before "r",
    // which is no hex digit.
    const std::string latin1 = write("latin1.json", "{\"name\": \"Bj\xf6rn\"}");
    EXPECT_EQ(error_of(latin1), "Failed to read " + latin1 + ": stream did not contain valid UTF-8");

    // For a directory only the prefix is fixed; the reason after it is left open.
    EXPECT_EQ(error_of(dir_.string()).rfind("Failed to read " + dir_.string() + ": ", 0), 0u);

    const std::string empty = write("empty.json", "");
    const std::string parse_error = error_of(empty);
    EXPECT_EQ(parse_error.rfind("Failed to parse " + empty + " as JSON: ", 0), 0u) << parse_error;
    // The message has to go on after the prefix, so the parser's reason is not lost.
    EXPECT_GT(parse_error.size(), ("Failed to parse " + empty + " as JSON: ").size());

    // Valid JSON of the wrong shape is told apart from a parse error and gets a message of its
    // own.
    const std::string object = write("object.json", "{}");
    EXPECT_EQ(error_of(object),
              object + " doesn't look like a Live Client API response (missing activePlayer/gameData fields)");
}

TEST_F(PreviewTest, LoadsASnapshotInAnyMemberOrder) {
    const std::string path = write("live-client-data-2024-05-17_21-03-09.json", kSnapshot);
    auto loaded = load_preview(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    // The title carries the file name without its directory, which differs from run to run.
    EXPECT_EQ(loaded->title, "Preview: live-client-data-2024-05-17_21-03-09.json — Press q to quit");
    // Name and tag line are joined with "#", in that order although the snapshot has them the
    // other way round.
    EXPECT_EQ(loaded->live.active_name, "Mid#EUW");
    EXPECT_EQ(loaded->live.events.size(), 2u);
}

// Returns the Event variant, ready to be queued; a test that needs the KeyEvent itself takes it
// out with std::get. The kind stays at its default, which the loop has to treat as a press.
tui::Event key(char32_t c) {
    tui::KeyEvent k;
    k.code = tui::KeyEvent::Code::Char;
    k.ch = c;
    return k;
}

TEST_F(PreviewTest, ShowsTheEventsAndTitleUntilQOrEsc) {
    auto loaded = load_preview(write("snap.json", kSnapshot));
    ASSERT_TRUE(loaded.has_value());

    tui::KeyEvent esc;
    esc.code = tui::KeyEvent::Code::Esc;
    tui::KeyEvent released_q = std::get<tui::KeyEvent>(key(U'q'));
    released_q.kind = tui::KeyEvent::Kind::Release;
    // Both quit keys run against the same loaded preview, each with a new backend and terminal.
    for (const tui::Event& quit : {key(U'q'), tui::Event{esc}}) {
        auto backend = std::make_unique<tui::TestBackend>(80, 12);
        auto state = backend->state();
        // The first three events must not end the loop: a capital Q, a q being released and a
        // resize. The quit key is the fourth, so if it works only the x after it is left in the
        // queue.
        state->events = {key(U'Q'), tui::Event{released_q}, tui::ResizeEvent{80, 12}, quit, key(U'x')};
        auto terminal = tui::Terminal::with_backend(std::move(backend), true);
        ASSERT_TRUE(terminal.has_value());
        ASSERT_TRUE(run_preview_loop(*terminal, *loaded, kColours).has_value());
        EXPECT_EQ(state->events.size(), 1u);  // stopped at the quit key

        const tui::Buffer screen = state->screen();
        const auto lines = screen.lines();
        // Row 11 is the last of 12 and holds the title line; the rows above it belong to the
        // events. rfind with position 0 compares the beginning only, so whatever else stands in
        // the row does not matter.
        EXPECT_EQ(lines[11].rfind("Preview: snap.json — Press q to quit", 0), 0u) << lines[11];
        EXPECT_EQ(screen.at(0, 11).style.fg, tui::Color::DarkGray);
        bool dragon = false;
        for (std::size_t y = 0; y < 11; ++y) dragon |= lines[y].find("Dragon") != std::string::npos;
        EXPECT_TRUE(dragon);
    }
}

tui::KeyEvent code_key(tui::KeyEvent::Code code) {
    tui::KeyEvent k;
    k.code = code;
    return k;
}

// GameStart and 56 dragons: 57 events, 21 lines a page at 80x24.
std::string long_snapshot() {
    // Dragons fall every 30 s, from 0:30 to 1680 s, so all of them lie before the game time of
    // 1700 s.
    std::string events = R"({"EventName": "GameStart", "EventTime": 0.0})";
    for (int i = 1; i <= 56; ++i) {
        events += R"(, {"EventName": "DragonKill", "EventTime": )" + std::to_string(i * 30) +
                  R"(, "KillerName": "Mid", "DragonType": "Fire"})";
    }
    return R"({"gameData": {"gameTime": 1700.0}, "events": {"Events": [)" + events +
           R"(]}, "allPlayers": [], "activePlayer": {"riotIdGameName": "Mid"}})";
}

TEST_F(PreviewTest, ScrollWithinTheShownEventsAndHelpSwallowsOneKey) {
    auto loaded = load_preview(write("long.json", long_snapshot()));
    ASSERT_TRUE(loaded.has_value());
    using Code = tui::KeyEvent::Code;
    // One key press with the state expected after it: skip is how many of the newest events are
    // scrolled out of view, help whether the key list is open.
    struct Step {
        tui::KeyEvent key;
        std::size_t skip;
        bool help;
    };
    // 57 events, 21 lines a page: the last page starts 36 down.
    const std::vector<Step> steps = {
        {code_key(Code::Up), 0, false},          {code_key(Code::Down), 1, false},
        {code_key(Code::PageDown), 22, false},   {code_key(Code::PageDown), 36, false},
        {code_key(Code::Down), 36, false},       {code_key(Code::PageUp), 15, false},
        {code_key(Code::PageUp), 0, false},      {code_key(Code::End), 36, false},
        {std::get<tui::KeyEvent>(key(U'?')), 36, true}, {code_key(Code::Home), 36, false},
        {code_key(Code::Home), 0, false},        {code_key(Code::F1), 0, true},
        {std::get<tui::KeyEvent>(key(U'q')), 0, false},
    };
    PreviewScreen screen(*loaded, kColours.palette);
    tui::ScreenLoop loop(screen);
    tui::Buffer buf({0, 0, 80, 24});
    loop.draw(buf);  // the page's rows come from the screen drawn
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(loop.handle(steps[i].key), tui::KeyOutcome::Continue) << i;
        EXPECT_EQ(screen.view().skip, steps[i].skip) << i;
        EXPECT_EQ(loop.help_open(), steps[i].help) << i;
    }
    // With the help closed again Esc quits, but only when it is pressed, not when it is released.
    tui::KeyEvent released = code_key(Code::Esc);
    released.kind = tui::KeyEvent::Kind::Release;
    EXPECT_EQ(loop.handle(released), tui::KeyOutcome::Continue);
    EXPECT_EQ(loop.handle(code_key(Code::Esc)), tui::KeyOutcome::Quit);
    // Everything fits: nowhere to scroll.
    auto few = load_preview(write("snap.json", kSnapshot));
    ASSERT_TRUE(few.has_value());
    PreviewScreen small(*few, kColours.palette);
    tui::ScreenLoop small_loop(small);
    small_loop.draw(buf);
    // Two events fit on the page, so even End has nowhere to go and skip stays 0.
    small_loop.handle(code_key(Code::End));
    EXPECT_EQ(small.view().skip, 0u);
}

// The help's key rows come from the preview's table: the scroll keys only when the events are
// more than a page.
TEST_F(PreviewTest, TheHelpListsTheKeysAndFitsAt80x24) {
    // The short snapshot leaves the scroll keys out of the help and the long one lists them; the
    // other rows appear for both.
    for (const bool long_answer : {false, true}) {
        SCOPED_TRACE(long_answer);
        auto loaded = load_preview(long_answer ? write("long.json", long_snapshot()) : write("snap.json", kSnapshot));
        ASSERT_TRUE(loaded.has_value());
        PreviewScreen screen(*loaded, kColours.palette);
        tui::ScreenLoop loop(screen);
        tui::Buffer buf = test::filled(80, 24);
        loop.draw(buf);  // the page's size comes with the first frame
        // The hint is 14 cells wide and ends at the right edge, so it starts at column 66 of the
        // last row.
        EXPECT_EQ(test::cells_text(buf, 80 - 14, 23, 14), "q quit  ? keys");
        loop.handle(key(U'?'));
        // The help is drawn into a fresh buffer, so no text found below can be left over from the
        // first frame.
        buf = test::filled(80, 24);
        loop.draw(buf);
        for (const char* text : {" Keys: preview ", "4  ", "show or hide the match panel",
                                 "show or hide the CS panel with the usual and the lane's maximum", "q, Esc ", "?, F1 ",
                                 "The newest event is at the top", "ORDER = blue side", "Riot Games, Inc."}) {
            EXPECT_TRUE(test::contains(buf, text)) << text;
        }
        for (const char* text : {"Up/Down    one event newer / older", "PgUp/PgDn  one page newer / older",
                                 "Home/End   the newest / the oldest"}) {
            EXPECT_EQ(test::contains(buf, text), long_answer) << text;
        }
        EXPECT_TRUE(test::box_lines_whole(buf));
    }
}

TEST_F(PreviewTest, ALongAnswerScrollsToItsOldestEvent) {
    auto loaded = load_preview(write("long.json", long_snapshot()));
    ASSERT_TRUE(loaded.has_value());
    auto backend = std::make_unique<tui::TestBackend>(80, 24);
    auto state = backend->state();
    state->events = {tui::Event{code_key(tui::KeyEvent::Code::End)}, key(U'q')};
    auto terminal = tui::Terminal::with_backend(std::move(backend), true);
    ASSERT_TRUE(terminal.has_value());
    ASSERT_TRUE(run_preview_loop(*terminal, *loaded, kColours).has_value());
    const auto lines = state->screen().lines();
    // Of the 24 rows one goes to the title and two to the box's borders, which leaves 21 events.
    // The last page therefore begins at event 57 - 21 + 1 = 37, and row 21 shows the oldest event,
    // the game's start.
    EXPECT_EQ(lines[0].rfind("┌ Events 37–57 of 57 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[21].rfind("│[0:00] Game Start!", 0), 0u) << lines[21];
    EXPECT_EQ(lines[23].rfind("Preview: long.json — Press q to quit", 0), 0u) << lines[23];
}

TEST_F(PreviewTest, FourShowsTheMatchPanelAtTheSnapshotsTime) {
    auto loaded = load_preview(write("snap.json", kSnapshot));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->match.order.dragons, (std::vector<Dragon>{{"Fire", false}}));
    // One press shows the panel and a second hides it again. Both runs use the same loaded
    // preview, so the second expects the panel to start hidden: whether it is shown must not be
    // kept in what was loaded.
    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        auto backend = std::make_unique<tui::TestBackend>(100, 20);
        auto state = backend->state();
        for (int i = 0; i < presses; ++i) state->events.push_back(key(U'4'));
        state->events.push_back(key(U'q'));
        auto terminal = tui::Terminal::with_backend(std::move(backend), true);
        ASSERT_TRUE(terminal.has_value());
        ASSERT_TRUE(run_preview_loop(*terminal, *loaded, kColours).has_value());
        const auto lines = state->screen().lines();
        if (presses == 1) {
            EXPECT_EQ(lines[0].rfind("┌ Events "), 0u) << lines[0];
            // Under the events on a screen this narrow, the events keeping the whole width.
            EXPECT_NE(lines[0].find("┐"), std::string::npos) << lines[0];
            bool fire = false;
            bool match = false;
            for (const std::string& line : lines) {
                fire |= line.find("ORDER Fire") != std::string::npos;
                // The match box has to begin at the left edge, in a row of its own, which is what
                // tells it from a box beside the events.
                match |= line.rfind("┌ Match ", 0) == 0;
            }
            EXPECT_TRUE(fire);
            EXPECT_TRUE(match);
        } else {
            EXPECT_EQ(lines[0].find(" Match "), std::string::npos) << lines[0];
        }
    }
}

TEST_F(PreviewTest, GShowsTheSnapshotsCsAgainstTheUsualAndTheMaximum) {
    auto loaded = load_preview(write("snap.json", kSnapshot));
    ASSERT_TRUE(loaded.has_value());
    // Three matches of Ahri in the middle at 6 CS a minute: 75 by 12:30, the snapshot's 80 is 5 ahead.
    std::string history;
    for (int match = 0; match < 3; ++match) {
        history::Record r;
        r.game_mode = "CLASSIC";
        r.champion = "Ahri";
        r.role = "MIDDLE";
        r.length_s = 900;
        // The curve has a point every half minute with 3 CS more each time, up to 90 CS at 15
        // minutes, the 900 s of the match. Point 25 is the 12.5 minutes and 75 CS the comparison
        // rests on.
        for (int i = 1; i <= 30; ++i) r.curve.push_back({i * 0.5, 3 * i});
        // The lines are joined without a separator, so to_line has to supply the line end;
        // otherwise three games could not be read back.
        history += history::to_line(r);
    }
    // load_preview is given only the snapshot's path, so the history's figures are filled in here,
    // before the loop draws them.
    loaded->usual = snapshot_usual(loaded->live, write("history.jsonl", history));
    EXPECT_EQ(loaded->usual.games, 3u);
    EXPECT_EQ(snapshot_usual(loaded->live, dir_ / "none.jsonl").games, 0u);  // no history yet

    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        auto backend = std::make_unique<tui::TestBackend>(100, 30);
        auto state = backend->state();
        for (int i = 0; i < presses; ++i) state->events.push_back(key(U'g'));
        state->events.push_back(key(U'q'));
        auto terminal = tui::Terminal::with_backend(std::move(backend), true);
        ASSERT_TRUE(terminal.has_value());
        ASSERT_TRUE(run_preview_loop(*terminal, *loaded, kColours).has_value());
        const tui::Buffer& screen = state->screen();
        for (const char* text : {"usual Ahri MID, 3 games", "max", "+5 vs usual", "CS: 80"}) {
            // The texts must all be there after one press and all be gone after two, the
            // snapshot's own CS included.
            EXPECT_EQ(test::contains(screen, text), presses == 1) << text;
        }
        EXPECT_EQ(screen.lines()[0].rfind("┌ Events ", 0), 0u);
    }
}

TEST_F(PreviewTest, LoadErrorsLeaveTheTerminalAlone) {
    // run_preview fails before opening the console, so this works without a terminal.
    auto result = run_preview(dir_ / "missing.json", kColours);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message().rfind("Failed to read ", 0), 0u);
}

TEST_F(PreviewTest, AGoodSnapshotWithoutAConsoleIsATerminalError) {
    const std::string path = write("snap.json", kSnapshot);
    // Standard input is swapped for /dev/null so that it is no terminal even when the tests are
    // started from one. The duplicate keeps the real one to put back.
    const int saved = ::dup(STDIN_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
    // The snapshot is good, so loading succeeds and the failure can only come from setting up the
    // terminal. Standard input is restored before the assertions, because a failing ASSERT returns
    // at once and would leave later tests with /dev/null.
    auto result = run_preview(path, kColours);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "failed to initialize terminal");
}

}  // namespace
}  // namespace lanewatch
