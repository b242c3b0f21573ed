#include "views/help_screens.hpp"

#include <gtest/gtest.h>

#include "views/screen.hpp"

namespace lanewatch {
namespace {

// The notes of each screen's help; the keys come from each screen's table and are tried with
// the screen (tests/app, tests/preview).
TEST(HelpScreens, EveryScreenFitsAt80x24AndSaysWhatItMust) {
    const std::vector<PanelSwitch> panels = {{"1", "CS panel", true}, {"2", "events panel", false},
                                             {"3", "summoners table", false}, {"4", "match panel", false}};
    const std::string config = "C:\\Users\\Bj\u00f6rn Andersson\\AppData\\Roaming\\lanewatch\\config.toml";
    struct Case {
        tui::HelpContent content;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {dashboard_help(panels, config),
         {" Keys: dashboard ", "Hidden now: the events panel (press 2), the summoners table (press 3),",
          "  the match panel (press 4).", "CS (OCR): read off", "CS (API): from the game client",
          "Settings: " + config, "lanewatch --check-config"}},
        {dashboard_help({{"1", "CS panel", true}}, ""), {"All panels are shown now.", "no configuration folder"}},
        {waiting_help(panels, config), {"port 2999 only during a match", "Hidden: the events panel (press 2)"}},
        // Too long for one line with the label: the path goes below it.
        {dashboard_help(panels, config, true), {"Settings (ignored):", "  " + config, "lanewatch --check-config"}},
        {waiting_help(panels, "/home/me/.config/lanewatch/config.toml", true),
         {"Settings (ignored): /home/me/.config/lanewatch/config.toml"}},
        {preview_help(), {" Keys: preview ", "The newest event is at the top"}},
    };
    for (const Case& c : cases) {
        tui::Buffer buf = test::filled(80, 24);
        tui::render_help_overlay(buf, buf.area(), c.content);
        for (const std::string& text : c.texts) EXPECT_TRUE(test::contains(buf, text)) << text;
        EXPECT_TRUE(test::contains(buf, tui::HELP_CLOSE_HINT));
        EXPECT_TRUE(test::box_lines_whole(buf)) << c.content.title;
    }
}

}  // namespace
}  // namespace lanewatch
