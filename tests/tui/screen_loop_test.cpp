/*
 * Exercises the loop that joins a screen, its key table and the help overlay to a terminal, along
 * with the scrolling arithmetic for long lists. Events are either passed straight to handle() or
 * queued on a test backend that run() reads through a Terminal. CountingScreen records what
 * reached it: x changes through its key actions, while updates and draws show how often the loop
 * turned and painted. Its two switches, update_limit and still, let a run end by itself or leave
 * frames out.
 */
#include "tui/screen_loop.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tui/test_backend.hpp"
#include "views/screen.hpp"

namespace lanewatch::tui {
namespace {

Event press(char32_t c, KeyEvent::Kind kind = KeyEvent::Kind::Press) {
    KeyEvent key;
    key.code = KeyEvent::Code::Char;
    key.ch = c;
    key.kind = kind;
    return key;
}

// The kind stays at KeyEvent's default, which the loop must take as a press: the tests expect
// Enter built this way to run an action and Esc to quit.
Event press(KeyEvent::Code code) {
    KeyEvent key;
    key.code = code;
    return key;
}

// A screen that counts what the loop asks of it.
class CountingScreen final : public Screen {
public:
    // Counts first, then compares, so with a limit of 2 the calls return true, true, false, and
    // the false one ends the run. The limit also keeps a run without a quit key from going on for
    // ever.
    bool update() override { return ++updates <= update_limit; }
    void draw(Buffer& buf) override { buf.set_string(0, 0, "x = " + std::to_string(x), {}); }
    void drawn() override { ++draws; }
    bool changed() override { return !still; }
    // The actions capture this, so a table must not outlive its screen. The second row shares U'a'
    // with the first on purpose: if the lookup did not stop at the first match, x would become -1.
    // The z row has a condition as well, which switches it off while x is 0.
    std::vector<KeyBinding> keys() override {
        return {
            action_key({U'a', KeyEvent::Code::Enter}, "a, Enter", "add one", [this](const KeyEvent&) { ++x; }),
            action_key({U'a'}, "a", "never reached: the first row takes the key", [this](const KeyEvent&) { x = -1; }),
            action_key({U'z'}, "z", "zero", [this](const KeyEvent&) { x = 0; }, [this] { return x != 0; }),
            quit_key({U'q', KeyEvent::Code::Esc}, "q, Esc"),
        };
    }
    HelpContent help() override { return {" Keys: counting ", {}, {"x counts the presses of a."}}; }

    int x = 0;
    int updates = 0;
    int update_limit = 1000;
    int draws = 0;
    bool still = false;  // changes only on an event
};

TEST(ScreenLoop, TheTableRunsPressesOnlyAndItsFirstMatchingRow) {
    CountingScreen screen;
    ScreenLoop loop(screen);
    // Two of these seven events may add to x, the presses of a and Enter. The release, the repeat,
    // the capital A, the resize and the other event must leave it alone, hence x == 2 below.
    for (const Event& e : {press(U'a'), press(KeyEvent::Code::Enter), press(U'a', KeyEvent::Kind::Release),
                           press(U'a', KeyEvent::Kind::Repeat), press(U'A'), Event{ResizeEvent{80, 24}},
                           Event{OtherEvent{}}}) {
        EXPECT_EQ(loop.handle(e), KeyOutcome::Continue);
    }
    EXPECT_EQ(screen.x, 2);
    EXPECT_EQ(loop.handle(press(U'q')), KeyOutcome::Quit);
    EXPECT_EQ(loop.handle(press(KeyEvent::Code::Esc)), KeyOutcome::Quit);
}

TEST(ScreenLoop, HelpOpensOnQuestionMarkOrF1AndTheNextPressOnlyClosesIt) {
    for (const Event& open : {press(U'?'), press(KeyEvent::Code::F1)}) {
        // The list includes keys with a meaning of their own: q and Esc would quit, a would count
        // and ? would open the help again. While the help is open they must do nothing but close
        // it.
        for (const Event& close : {press(U'q'), press(U'a'), press(U'?'), press(KeyEvent::Code::Esc),
                                   press(KeyEvent::Code::F1)}) {
            CountingScreen screen;
            ScreenLoop loop(screen);
            EXPECT_EQ(loop.handle(open), KeyOutcome::Continue);
            ASSERT_TRUE(loop.help_open());
            // A release, a resize: the help stays.
            loop.handle(press(U'?', KeyEvent::Kind::Release));
            loop.handle(ResizeEvent{80, 24});
            ASSERT_TRUE(loop.help_open());
            EXPECT_EQ(loop.handle(close), KeyOutcome::Continue);
            EXPECT_FALSE(loop.help_open());
            EXPECT_EQ(screen.x, 0);  // the closing key did nothing else
        }
    }
}

TEST(ScreenLoop, TheHelpIsMadeFromTheTableOverTheScreen) {
    CountingScreen screen;
    ScreenLoop loop(screen);
    loop.handle(press(U'?'));
    Buffer buf = test::filled(60, 16);
    loop.draw(buf);
    for (const char* text : {" Keys: counting ", "a, Enter  add one", "q, Esc    quit", "?, F1     show this help",
                             "x counts the presses of a.", HELP_CLOSE_HINT}) {
        EXPECT_TRUE(test::contains(buf, text)) << text;
    }
    // The bottom line stays the screen's.
    EXPECT_EQ(buf.lines().back(), std::string(60, 'x'));
    // "z" does nothing while x is 0: left out until it does.
    EXPECT_FALSE(test::contains(buf, "zero"));
    // x has no row in the table, so it just closes the help. The a after it then reaches the
    // screen and makes x 1, which switches the z row on before the help is opened again.
    loop.handle(press(U'x'));
    loop.handle(press(U'a'));
    loop.handle(press(U'?'));
    buf = test::filled(60, 16);
    loop.draw(buf);
    // Descriptions line up behind the widest label: "a, Enter" is 8 wide and the gap is 2, so z is
    // followed by 9 spaces.
    EXPECT_TRUE(test::contains(buf, "z         zero")) << [&] {
        std::string all;
        for (const auto& line : buf.lines()) all += line + "\n";
        return all;
    }();
    // The bottom line's hint from the same table.
    EXPECT_EQ(key_hint(screen.keys()), "q quit  ? keys");
    EXPECT_EQ(key_hint({}), "? keys");
    loop.handle(press(U'x'));
    buf = test::filled(60, 16);
    loop.draw(buf);
    EXPECT_FALSE(test::contains(buf, "Keys"));
    EXPECT_TRUE(test::contains(buf, "x = 1"));

    // Four rows from the screen plus the one for the help key, which comes last. Pressing z sets x
    // back to 0, its own row drops out and 4 remain.
    EXPECT_EQ(help_rows(screen.keys()).size(), 5u);
    EXPECT_EQ(help_rows(screen.keys()).back().key, HELP_KEYS_LABEL);
    loop.handle(press(U'z'));
    EXPECT_EQ(help_rows(screen.keys()).size(), 4u);
}

TEST(ScreenLoop, RunsUntilAQuitKeyTheScreenOrATerminalFailure) {
    auto backend = std::make_unique<TestBackend>(40, 5);
    // Taken before the backend is moved into the terminal; the shared state is how the test feeds
    // events and looks at the output afterwards.
    auto state = backend->state();
    state->events = {press(U'a'), ResizeEvent{40, 5}, press(U'a'), press(U'q'), press(U'a')};
    auto terminal = Terminal::with_backend(std::move(backend), true);
    ASSERT_TRUE(terminal.has_value());
    CountingScreen screen;
    ASSERT_TRUE(run_screen(*terminal, screen).has_value());
    EXPECT_EQ(screen.x, 2);
    // A frame is drawn before each event is read: x = 0, then after a, after the resize and after
    // the second a. The q ends the run without a fifth frame.
    EXPECT_EQ(screen.draws, 4);  // one per event handled
    EXPECT_EQ(state->events.size(), 1u);  // nothing read after "q"
    EXPECT_EQ(state->screen().lines()[0].rfind("x = 2", 0), 0u);

    CountingScreen ends_itself;
    ends_itself.update_limit = 2;
    ASSERT_TRUE(ScreenLoop(ends_itself).run(*terminal, std::chrono::milliseconds(0)).has_value());
    EXPECT_EQ(ends_itself.draws, 2);

    state->fail_writes = true;
    CountingScreen failing;
    // An unchanged frame produces no write, so it could not meet the failure.
    failing.x = 7;  // a frame that differs from the last must be written
    EXPECT_FALSE(run_screen(*terminal, failing).has_value());
}

// A screen that changes only on events is drawn once, then again only after each event (a
// release or a resize too); idle passes draw nothing.
TEST(ScreenLoop, AStillScreenIsDrawnOnlyAfterAnEvent) {
    auto backend = std::make_unique<TestBackend>(40, 5);
    auto state = backend->state();
    auto terminal = Terminal::with_backend(std::move(backend), true);
    ASSERT_TRUE(terminal.has_value());
    CountingScreen idle;
    idle.still = true;
    idle.update_limit = 6;
    ASSERT_TRUE(ScreenLoop(idle).run(*terminal, std::chrono::milliseconds(0)).has_value());
    EXPECT_EQ(idle.draws, 1);

    state->events = {press(U'a'), ResizeEvent{40, 5}, press(U'a', KeyEvent::Kind::Release)};
    CountingScreen keyed;
    keyed.still = true;
    keyed.update_limit = 9;  // three passes with an event, five idle ones
    ASSERT_TRUE(ScreenLoop(keyed).run(*terminal, std::chrono::milliseconds(0)).has_value());
    // The first frame plus one for each of the three events. The release causes a draw but does
    // not count, so x stays 1.
    EXPECT_EQ(keyed.draws, 4);
    EXPECT_EQ(state->screen().lines()[0].rfind("x = 1", 0), 0u);
}

TEST(Scrolled, StaysWithinTheLastFullPage) {
    using Code = KeyEvent::Code;
    struct Step {
        Code key;
        std::size_t first;
    };
    // 57 rows, 21 a page: the last page starts 36 down.
    const std::vector<Step> steps = {
        {Code::Up, 0},   {Code::Down, 1},  {Code::PageDown, 22}, {Code::PageDown, 36}, {Code::Down, 36},
        {Code::PageUp, 15}, {Code::PageUp, 0}, {Code::End, 36},   {Code::Home, 0},       {Code::Enter, 0},
    };
    std::size_t first = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Each step starts from the previous result. From 22, a page down would give 43 and is
        // held at 57 - 21 = 36; from 15, a page up would pass the top and stops at 0.
        first = scrolled(first, std::get<KeyEvent>(press(steps[i].key)), 57, 21);
        EXPECT_EQ(first, steps[i].first) << i;
    }
    EXPECT_EQ(scrolled(0, std::get<KeyEvent>(press(Code::End)), 5, 21), 0u);  // everything fits
    EXPECT_EQ(scrolled(0, std::get<KeyEvent>(press(Code::PageDown)), 5, 0), 1u);  // a page is at least a row
    // Enter does not scroll, yet the position is still brought into range. That matters when the
    // page has grown since the last key: 40 was valid for a shorter page, but now 36 is the last
    // start.
    EXPECT_EQ(scrolled(40, std::get<KeyEvent>(press(Code::Enter)), 57, 21), 36u);  // a taller screen
}

}  // namespace
}  // namespace lanewatch::tui
