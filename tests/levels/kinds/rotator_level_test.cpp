// The rotator: start turns of a quarter or a half turn only, the presses each start turn needs,
// the grow-turn-shrink phases by the clock, presses during a turn, the upright count, a missing
// piece clip, the descriptions it refuses, and its task, which lasts to the end of the game.
#include <cmath>
#include <functional>
#include <map>

#include "levels/kinds/rotator_level.h"
#include "screens/main_panel_notice.h"
#include "tests/levels/minigame_fixture.h"

namespace minigametest {
namespace {

constexpr float kQuarterTurn = 1.5707963f;
constexpr float kPi = 3.1415927f;
constexpr float kStep = 0.001f;  // a fine clock: the phases' lengths show to a millisecond

using Rotator = MinigameTest;

// Steps the level until the piece is idle again; the seconds it took.
float settle(RotatorLevel* level, RotatorPart* part) {
    float t = 0.0f;
    for (int i = 0; i < 5000 && (part->state() != RotatorPart::kIdle || part->pause() > 0.0f || t == 0.0f); ++i) {
        level->update(kStep);
        t += kStep;
    }
    return t;
}

TEST_F(Rotator, StartTurnsAreAQuarterOrAHalfTurnOverAThousandRestarts) {
    RotatorLevel* level = start<RotatorLevel>("rotator");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getLevelKind(), levels::kLevelRotator);
    ASSERT_EQ(level->pieceCount(), 4);
    std::map<int, int> seen;  // degrees -> count
    for (int restart = 0; restart < 1000; ++restart) {
        level->restart();
        for (int i = 0; i < 4; ++i) {
            const int degrees = static_cast<int>(std::lround(level->piece(i)->angle() * 180.0f / kPi));
            ++seen[degrees];
            // The clip shows the turn.
            const float shown = level->piece(i)->getCharacter()->get_matrix().get_rotation();
            EXPECT_NEAR(std::fabs(shown), degrees == 90 ? kQuarterTurn : kPi, 1e-3f);
        }
    }
    EXPECT_EQ(seen.size(), 2u) << "only 90 and 180 degrees";
    EXPECT_GT(seen[90], 1000);
    EXPECT_GT(seen[180], 1000);
    EXPECT_FALSE(level->skip()) << "no skip";
    EXPECT_FALSE(level->hint()) << "no hint";
}

TEST_F(Rotator, AHalfTurnNeedsTwoPressesAQuarterTurnThreeAndPressesWhileTurningDoNothing) {
    RotatorLevel* level = start<RotatorLevel>("rotator");
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < 4; ++i) {
        RotatorPart* part = level->piece(i);
        const bool half = std::fabs(part->angle() - kPi) < 1e-3f;
        SCOPED_TRACE(part->getName() + (half ? " at 180" : " at 90"));
        int presses = 0;
        while (part->angle() != 0.0f && presses < 6) {
            ASSERT_TRUE(press(part->getCharacter()));
            ++presses;
            // A turning piece grows over its neighbours: it is drawn above every other piece.
            for (int other = 0; other < 4; ++other) {
                if (other != i) {
                    EXPECT_GT(part->getCharacter()->get_depth(),
                              level->piece(other)->getCharacter()->get_depth());
                }
            }
            const float target = part->targetAngle();
            level->update(0.02f);
            ASSERT_TRUE(press(part->getCharacter())) << "a press during the turn";
            EXPECT_FLOAT_EQ(part->targetAngle(), target) << "is ignored";
            settle(level, part);
        }
        EXPECT_EQ(presses, half ? 2 : 3);
        EXPECT_EQ(part->getCharacter()->get_matrix().get_rotation(), 0.0f);
        EXPECT_FLOAT_EQ(part->getCharacter()->get_matrix().get_x_scale(), 1.0f);
    }
    level->update(kStep);
    EXPECT_EQ(level->uprightCount(), 4);
    EXPECT_TRUE(level->isComplete());
    EXPECT_TRUE(press(level->piece(0)->getCharacter()));
    EXPECT_EQ(level->piece(0)->state(), RotatorPart::kIdle) << "a complete level takes no turn";
}

TEST_F(Rotator, AQuarterTurnGrowsTurnsPausesAndShrinksByTheClock) {
    RotatorLevel* level = start<RotatorLevel>("rotator");
    ASSERT_NE(level, nullptr);
    RotatorPart* part = level->piece(0);
    // The last quarter of its way: it ends upright, counted only once still.
    while (std::fabs(part->angle() - 3 * kQuarterTurn) > 1e-3f) {
        ASSERT_TRUE(part->turnByClick());
        settle(level, part);
    }
    ASSERT_TRUE(press(part->getCharacter()));
    struct Phase {
        int state;
        bool paused;
        float seconds;  // how long the phase lasts
    };
    const Phase expected[] = {{RotatorPart::kGrowing, false, 0.05f}, {RotatorPart::kTurning, true, 0.05f},
                              {RotatorPart::kTurning, false, kQuarterTurn / 15.0f}, {RotatorPart::kShrinking, true, 0.05f},
                              {RotatorPart::kShrinking, false, 0.05f}};
    std::vector<std::pair<int, float>> phases;  // (state * 2 + paused, seconds)
    int uprightWhileMoving = 0;
    for (int i = 0; i < 1000 && part->state() != RotatorPart::kIdle; ++i) {
        const int key = part->state() * 2 + (part->pause() > 0.0f ? 1 : 0);
        if (phases.empty() || phases.back().first != key) phases.push_back({key, 0.0f});
        level->update(kStep);
        phases.back().second += kStep;
        if (part->state() != RotatorPart::kIdle && level->uprightCount() == 4) ++uprightWhileMoving;
    }
    ASSERT_EQ(phases.size(), std::size(expected));
    for (size_t i = 0; i < phases.size(); ++i) {
        EXPECT_EQ(phases[i].first, expected[i].state * 2 + (expected[i].paused ? 1 : 0)) << i;
        EXPECT_NEAR(phases[i].second, expected[i].seconds, 2.5 * kStep) << i;
    }
    EXPECT_EQ(uprightWhileMoving, 0) << "a piece counts upright only once still";
    EXPECT_EQ(part->angle(), 0.0f) << "360 degrees are 0";
}

TEST_F(Rotator, AMissingPieceClipIsSkippedWithAWarningAndTheLevelStillCompletes) {
    RotatorLevel* level = start<RotatorLevel>("rotator_gap");
    ASSERT_NE(level, nullptr);
    EXPECT_NE(logSince().find("WARNING\tRotatorLevel::restart not find element piece2"), std::string::npos);
    for (int i = 0; i < 4; ++i) {
        RotatorPart* part = level->piece(i);
        if (!part->getCharacter()) continue;
        for (int n = 0; n < 4 && part->angle() != 0.0f; ++n) {
            part->turnByClick();
            settle(level, part);
        }
    }
    level->update(kStep);
    EXPECT_EQ(level->uprightCount(), 4);
    EXPECT_TRUE(level->isComplete());
}

TEST_F(Rotator, ForceWinSendsEveryPieceHome) {
    RotatorLevel* level = start<RotatorLevel>("rotator");
    ASSERT_NE(level, nullptr);
    level->piece(1)->turnByClick();
    level->update(0.02f);
    level->forceWin();
    level->update(kStep);
    EXPECT_TRUE(level->isComplete());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(level->piece(i)->angle(), 0.0f);
        EXPECT_EQ(level->piece(i)->getCharacter()->get_matrix().get_rotation(), 0.0f);
    }
}

// The rotator lists nothing and shows its task at once. The task stays on through the closing
// movie, which sets none, until the end of the game: a new game's room then shows its own list
// with no task over it (the rotator's "TURN THE TILES" showed there, since a task fades only when
// a list empties).
TEST_F(Rotator, ItsTaskStaysToTheEndOfTheGameAndNoNewGamesRoomShowsIt) {
    ASSERT_NE(start<RotatorLevel>("rotator"), nullptr);
    MainPanel* panel = MainPanel::instance();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->taskNotice(), nullptr);
    EXPECT_EQ(panel->taskNotice()->name(), "rotator_objectives");
    EXPECT_TRUE(panel->entries().empty());
    game().runFrames(10);

    LevelManager* levels = LevelManager::instance();
    const auto runUntil = [&](const std::function<bool()>& done) {
        for (int frame = 0; frame < 400 && !done(); ++frame) game().runFrames(1);
        return done();
    };
    const auto current = [levels] { return levels->getCurrentLevelName(); };
    ASSERT_NE(start<BaseLevel>("outro"), nullptr);
    ASSERT_NE(panel->taskNotice(), nullptr) << "the task stays until the next one";
    EXPECT_EQ(panel->taskNotice()->name(), "rotator_objectives");
    // The closing movie is the game's last level: its end is the end of the game.
    levels->currentLevel()->forceWin();
    ASSERT_TRUE(runUntil([&] { return levels->levels().empty(); }));
    EXPECT_EQ(panel->taskNotice(), nullptr);
    EXPECT_TRUE(MainPanel::pendingTask().empty());

    // A new game (these tests play without a profile to begin again): the intro, then the room
    // through the loading screen.
    levels->setFlag(LevelManager::kSkipStartDialog, true);
    game().app().startLoading("intro");
    ASSERT_TRUE(runUntil([&] { return current() == "intro"; }));
    levels->setFlag(LevelManager::kSkipStartDialog | LevelManager::kSkipFinishDialog, true);
    levels->currentLevel()->forceWin();
    ASSERT_TRUE(runUntil([&] { return current() == "room"; })) << logSince();
    game().runFrames(10);
    EXPECT_FALSE(panel->entries().empty());
    EXPECT_EQ(panel->taskNotice(), nullptr);
}

TEST_F(Rotator, DescriptionsClaimingNoPiecesOrMoreThanTheMovieHoldsFail) {
    expectStartsFail({
        {"rotator_zero", "ERROR\tRotatorLevel::initInternal PiecesNumber <= 0"},
        {"rotator_five", "ERROR\tRotatorLevel::initInternal PiecesNumber 5 is above the piece clips of the movie"},
        {"rotator_huge", "ERROR\tRotatorLevel::initInternal PiecesNumber 2000000000 is above 256"},
    });
}

}  // namespace
}  // namespace minigametest
