/*
 * Checks the wording and the fit of the notes under the dashboard, waiting and preview help on an
 * 80x24 screen. Each case pairs the content from one help function with a number of key rows and
 * the texts that must appear. The loop puts that many identical rows in place of the keys, draws
 * the box and searches the buffer, so the real key tables play no part here.
 */
#include "views/help_screens.hpp"

#include <gtest/gtest.h>

#include "views/screen.hpp"

namespace lanewatch {
namespace {

// The notes of each screen's help, under as many key rows as the screen has at most; the keys
// themselves come from each screen's table and are tried with the screen (tests/app,
// tests/preview, tests/history_view).
TEST(HelpScreens, EveryScreenFitsAt80x24AndSaysWhatItMust) {
    const std::vector<PanelSwitch> panels = {{"1", "CS panel", true},
                                             {"2", "events panel", false},
                                             {"3", "summoners table", true},
                                             {"4", "match panel", false}};
    // At 62 columns this path is too long to follow its label on one line, while the 38 of the
    // other path fit: "Region: EUW1   Settings file: " adds 30, which makes 68.
    const std::string windows = "C:\\Users\\Bj\u00f6rn Andersson\\AppData\\Roaming\\lanewatch\\config.toml";
    const std::string linux = "/home/me/.config/lanewatch/config.toml";
    const std::string notice_end = "registered trademarks of Riot Games, Inc.";
    struct Case {
        tui::HelpContent content;
        std::size_t key_rows;
        std::vector<std::string> texts;
    };
    // The two flags after the path choose the settings note: true, false names the file in use;
    // false, false says that there is no file at the path; true, true says that the file is
    // ignored. An empty path gives the text about the missing folder.
    const std::vector<Case> cases = {
        {dashboard_help(panels, {"EUW1", linux, true, false}),
         9,
         {" Keys: dashboard ", "Hidden now: the events panel (press 2), the match panel (press 4).",
          "CS (OCR): read off", "+ your side, - the other side; ORDER = blue side, CHAOS = red side", "(+2) on a kill", "* stolen", "● ▲ ■ ⬟",
          "Region: EUW1   Settings file: " + linux, "lanewatch isn't endorsed by Riot Games", notice_end}},
        {dashboard_help({{"1", "CS panel", true}}, {"NA1", "", false, false}),
         9,
         {"All panels are shown now.", "Region: NA1   Settings: the defaults (no configuration folder here)"}},
        // Too long for one line with the label: the path goes below it.
        {dashboard_help(panels, {"KR", windows, true, true}), 9, {"Settings file ignored:", "  " + windows}},
        {waiting_help({"EUW1", linux, false, false}),
         3,
         {"port 2999 only during a match", "Settings: the defaults, no file at", "  " + linux,
          "lanewatch --check-config", notice_end}},
        {preview_help(), 7, {" Keys: preview ", "The newest event is at the top", "+ your side, - the other side", "* stolen", notice_end}},
    };
    for (const Case& c : cases) {
        // Needs at least one text in every case, as back() on an empty vector is undefined.
        SCOPED_TRACE(c.texts.back());
        tui::HelpContent content = c.content;
        // assign() replaces whatever keys the content came with, so the height depends on key_rows
        // alone. The content is a copy because the cases are const.
        content.keys.assign(c.key_rows, tui::HelpRow{"k", "a key"});
        tui::Buffer buf = test::filled(80, 24);
        tui::render_help_overlay(buf, buf.area(), content);
        for (const std::string& text : c.texts) EXPECT_TRUE(test::contains(buf, text)) << text;
        EXPECT_TRUE(test::contains(buf, tui::HELP_CLOSE_HINT));
        EXPECT_TRUE(test::box_lines_whole(buf));
    }
}

}  // namespace
}  // namespace lanewatch
