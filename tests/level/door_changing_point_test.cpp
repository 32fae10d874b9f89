/*
 * Sends the player into an outfit-changing point and follows the result through the saved dress
 * key, the checkpoint sound, the screen fade, the level's objective and the outfit worn. `Point`
 * builds the level and must run first, since it sets `level` and waits out the opening fades.
 * `Enter` then calls the trigger handler directly, so no test depends on the player walking or on
 * physics contacts. The change takes time, so its later effects are read only after running on.
 */
#include <gtest/gtest.h>

#include <string>

#include "level/dress_select.h"
#include "tests/level/level_fixture.h"

namespace momsim::level_test {
namespace {

using Type = ObjectiveHandler::objectiveType;

// A level whose first entry is an outfit change, with a changing point of the given tag under
// its checkpoint, as the game scene places them; the fades of the level start are over.
class ChangingPointTest : public LevelFixture {
protected:
    // The tag is set before the DressSelect is added, and the four seconds at the end let the
    // opening fades finish, so later alpha readings show only what the point does.
    DressSelect& Point(const std::string& tag) {
        AddSounds();
        level = &StartLevel(3);
        Handler(*level, 0).currentObjective = Type::ClothSelect;
        GameObject& point =
            engine.CreateObject("ChangingPoint", &*level->levelObjectives[0].Objective);
        point.tag = tag;
        auto& volume = point.AddComponent<Collider>();
        volume.isTrigger = true;
        DressSelect& changer = point.AddComponent<DressSelect>();
        RunSeconds(4);
        return changer;
    }
    void Enter(DressSelect& changer) { changer.OnTriggerEnter(*Player().GetComponent<Collider>()); }

    // Null until `Point` has run.
    LevelManager* level = nullptr;
};

struct TagCase {
    const char* tag;
    const char* key;  // what it writes, if anything
    int value;
    // An index into `motherClothes`.
    int outfit;  // the player afterwards
    bool changes;
};

class ChangingPointTagTest : public ChangingPointTest,
                             public ::testing::WithParamInterface<TagCase> {};

TEST_P(ChangingPointTagTest, EachTagRecordsItsDressAndPutsOnItsOutfit) {
    const TagCase& c = GetParam();
    DressSelect& changer = Point(c.tag);
    // Sound plays and alpha are compared with their values just before the entry, so whatever the
    // level start did does not matter.
    const int plays = ClipPlays("checkpoint");
    const float clear = gm->FaderPanel->alpha;
    Enter(changer);
    EXPECT_TRUE(changer.hasTriggered) << "used, whatever its tag";
    EXPECT_EQ(ClipPlays("checkpoint"), plays + 1);
    // Both keys are checked, so a tag that also wrote the other dress would fail. The null test
    // comes first because a std::string must not be built from null.
    for (const char* key : {keys::DressOne, keys::DressTwo})
        EXPECT_EQ(engine.prefs().Contains(key), c.key && std::string(key) == c.key) << key;
    if (c.key) {
        EXPECT_EQ(engine.prefs().ReadInt(c.key), c.value);
    }
    // One second in, the fade is caught while the screen is darker; by two seconds the objective
    // has moved on and the outfit is on.
    RunSeconds(1);
    EXPECT_EQ(gm->FaderPanel->alpha > clear, c.changes) << "the screen darkens for the change";
    RunSeconds(1);
    EXPECT_EQ(level->currentObjective(), c.changes ? 1 : 0);
    EXPECT_EQ(gm->currentPlayer, gm->motherClothes[c.outfit]);
}

// A tag that is neither dress key still uses up the point and plays the sound, but writes nothing
// and leaves screen, objective and outfit alone.
INSTANTIATE_TEST_SUITE_P(Tags, ChangingPointTagTest,
                         ::testing::Values(TagCase{keys::DressOne, keys::DressOne, 1, 7, true},
                                           TagCase{keys::DressTwo, keys::DressTwo, 2, 4, true},
                                           TagCase{"Wardrobe", nullptr, 0, kStartOutfit, false}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(ChangingPointTest, APointWorksOnceEvenAfterItsCooldown) {
    DressSelect& changer = Point(keys::DressTwo);
    Enter(changer);
    // Longer than the one-second cooldown, so only `hasTriggered` can turn the second entry away.
    RunSeconds(3);
    ASSERT_EQ(level->currentObjective(), 1);
    // Set to 0 so that a second write of 2 would show.
    engine.prefs().WriteInt(keys::DressTwo, 0);
    const int plays = ClipPlays("checkpoint");
    Enter(changer);
    RunSeconds(3);
    EXPECT_EQ(engine.prefs().ReadInt(keys::DressTwo), 0);
    EXPECT_EQ(ClipPlays("checkpoint"), plays);
    EXPECT_EQ(level->currentObjective(), 1);
}

TEST_F(ChangingPointTest, EntriesWithinTheCooldownOrByOthersDoNotCount) {
    DressSelect& changer = Point(keys::DressTwo);
    changer.lastTriggerTime = static_cast<float>(engine.time().time);  // just used
    Enter(changer);
    EXPECT_FALSE(changer.hasTriggered);
    RunSeconds(0.5);
    Enter(changer);
    EXPECT_FALSE(changer.hasTriggered) << "still within the second";

    GameObject& other = Object("Visitor");
    Collider& body = other.AddComponent<Collider>();
    // Now 1.5 s after the stamp, so the cooldown cannot be what turns the visitor away. The
    // player's entry straight afterwards counts, which shows that the visitor neither used up the
    // point nor began a new wait.
    RunSeconds(1);
    changer.OnTriggerEnter(body);
    EXPECT_FALSE(changer.hasTriggered) << "only the player changes";
    Enter(changer);
    EXPECT_TRUE(changer.hasTriggered);
}

// Without an objective handler nothing would clear the screen again: the dress is recorded, the
// error said, and the screen stays as it was.
TEST_F(ChangingPointTest, WithoutAnObjectiveHandlerTheScreenIsNotDarkened) {
    DressSelect& changer = Point(keys::DressOne);
    // Cleared only after `Point`, which needs the handler to set up the level.
    ObjectiveHandler::instance.reset();
    const float alpha = gm->FaderPanel->alpha;
    Enter(changer);
    EXPECT_EQ(engine.prefs().ReadInt(keys::DressOne), 1);
    EXPECT_TRUE(Logged("ObjectiveHandler.instance is null."));
    // Longer than the two seconds a normal change needs, so a late fade or a late objective step
    // would be noticed.
    RunSeconds(3);
    EXPECT_EQ(gm->FaderPanel->alpha, alpha);
    EXPECT_EQ(level->currentObjective(), 0);
}

}  // namespace
}  // namespace momsim::level_test
