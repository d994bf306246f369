// pad_help_test.cpp — help lines naming a pad's buttons beside the keys while a pad is
// connected, under the Xbox or the PlayStation names, the columns kept aligned, and
// the plain lines back when the pad goes.
#include "app/GLPadHelp.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char* const kLines[] = {
    "[F1]    Help",           "[1]     Replay Intro",
    "[UP   ] Increase Speed", "[MOUSE] Change Direction",
    "[ESC]   Quit",           " ",
    "for more info",
};
constexpr int kCount = int(sizeof kLines / sizeof *kLines);

std::vector<std::string> Lines(const GLPadHelp& help) {
    std::vector<std::string> lines;
    for (int i = 0; const char* line = help.Line(i); ++i)
        lines.push_back(line);
    return lines;
}

TEST(PadHelp, NamesThePadsButtonsBesideTheKeysWhileOneIsConnected) {
    GLPadHelp help(kLines, kCount);
    const std::vector<std::string> plain(kLines, kLines + kCount);
    GLPadInput pad;
    help.Follow(pad);
    EXPECT_EQ(Lines(help), plain);

    pad.pads = 1;
    help.Follow(pad);
    EXPECT_EQ(Lines(help), (std::vector<std::string>{
                               "[F1]    [START]   Help",
                               "[1]     [A]       Replay Intro",
                               "[UP   ] [RT]      Increase Speed",
                               "[MOUSE] [L-STICK] Change Direction",
                               "[ESC]             Quit",
                               " ",
                               "for more info",
                           }));
    pad.playStation = true;
    help.Follow(pad);
    EXPECT_EQ(Lines(help)[0], "[F1]    [OPTIONS] Help");
    EXPECT_EQ(Lines(help)[1], "[1]     [CROSS]   Replay Intro");
    EXPECT_EQ(Lines(help)[2], "[UP   ] [R2]      Increase Speed");

    pad.pads = 0;
    help.Follow(pad);
    EXPECT_EQ(Lines(help), plain);
    EXPECT_EQ(help.Line(-1), nullptr);
    EXPECT_EQ(help.Line(kCount), nullptr);

    // A menu whose keys take narrow buttons gets a narrow column.
    const char* const menu[] = {"[2] Start Fly-Through", "[1] Start Intro"};
    GLPadHelp splash(menu, 2);
    pad.pads = 1;
    pad.playStation = false;
    splash.Follow(pad);
    EXPECT_STREQ(splash.Line(0), "[2] [X] Start Fly-Through");
    EXPECT_STREQ(splash.Line(1), "[1] [A] Start Intro");
}

} // namespace
