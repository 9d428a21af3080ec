// The wrong-click rule: alone, and as the application applies it, on the fixed clock.
#include <gtest/gtest.h>

#include "app/wrong_clicks.h"
#include "tests/app/handover_fixture.h"

namespace handovertest {
namespace {

// The counter alone: no profile, box or cursor to tell, so a full series only starts again.
TEST(WrongClicksAlone, AResetSavesTheCountARestoreBringsItBackAndTheSeriesGoesOnFromThere) {
    platform::useVirtualClock(1);
    SavedVar penaltyTimer{d_penaltyTimer}, penaltyCount{d_penaltyClickCount};
    d_penaltyTimer->setFromString("3000");
    d_penaltyClickCount->setFromString("3");
    WrongClicks clicks;
    struct Step {
        const char* what;
        unsigned gapMs;
        int count;
    };
    const Step steps[] = {
        {"add", 0, 1},     {"add", 2999, 2},  {"reset", 0, 0}, {"restore", 0, 2},
        {"add", 100, 0},   // the third in a row: the penalty, and the series starts again
        {"add", 0, 1},     {"reset", 0, 0},   {"add", 5000, 1},  // a series starts at its first click
        {"restore", 0, 1},  // a second restore brings back the same saved count
    };
    for (const Step& s : steps) {
        platform::advanceVirtualClockMs(s.gapMs);
        const std::string what = s.what;
        if (what == "add") clicks.add();
        if (what == "reset") clicks.reset();
        if (what == "restore") clicks.restore();
        EXPECT_EQ(clicks.count(), s.count) << what << " after " << s.gapMs << " ms";
    }
    platform::useSystemClock();
}

TEST_F(Handover, WrongClicksCountOnlyWithinThePenaltyTimeOfThePreviousOne) {
    struct Case {
        unsigned gapMs;
        int count;
    };
    // The first click starts the series; a gap of 3000 ms or more starts it again at 0.
    const Case cases[] = {{0, 1}, {2000, 2}, {4000, 0}, {100, 1}, {2999, 2}, {3000, 0}};
    for (const Case& c : cases) {
        platform::advanceVirtualClockMs(c.gapMs);
        app->applyOverclickPenalty();
        EXPECT_EQ(app->wrongClicks().count(), c.count) << "after " << c.gapMs << " ms";
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Handover, ThreeQuickWrongClicksExplainOncePerProfileAndNotWhileAPanelIsModal) {
    for (int i = 0; i < 3; ++i) {
        platform::advanceVirtualClockMs(500);
        app->applyOverclickPenalty();
    }
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].type, app::MessageBox::kTypeOk);
    EXPECT_EQ(box.shown[0].text, "ids_overclick");
    EXPECT_EQ(app->wrongClicks().count(), 0);
    EXPECT_TRUE(Profiles::instance()->anyFlag(Profiles::kWrongMsgShown));
    // Saved with the profile at once.
    EXPECT_NE(testsupport::readFile(Profiles::profilePath("Anna")).find("name=\"IsWrongMsg\" value=\"true\""),
              std::string::npos);

    // Later series go to the cursor: no second box.
    for (int i = 0; i < 3; ++i) app->applyOverclickPenalty();
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(app->wrongClicks().count(), 0);

    app->applyOverclickPenalty();
    StandInLoading panel;
    app->setActivePanel(&panel);
    app->applyOverclickPenalty();
    app->applyOverclickPenalty();
    EXPECT_EQ(app->wrongClicks().count(), 1);
    app->setActivePanel(nullptr);
}

}  // namespace
}  // namespace handovertest
