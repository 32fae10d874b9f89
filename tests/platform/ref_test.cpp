#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {
namespace {

// Scene objects are named after the field that refers to them, so a stale handle says which
// field it was when it is misused.
TEST(RefDeathTest, EmptyHandleNamesWhatItPointedAt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine engine;
            GameObject& canvas = engine.CreateObject("Canvas");
            GameObject& panel = engine.CreateObject("PasuePanel", &canvas);
            Ref<CanvasGroup> field(panel.AddComponent<CanvasGroup>());
            engine.Destroy(panel);
            field->alpha = 1;
        },
        "empty Ref<.*CanvasGroup.*>: its target \"Canvas/PasuePanel\" was destroyed");
    EXPECT_DEATH(
        {
            Ref<GameObject> never;
            never->SetActive(true);
        },
        "it was never set");
}

TEST(RefTest, ReadsEmptyOnceItsTargetIsGoneEvenWhenTheSlotIsReused) {
    Engine engine;
    Ref<GameObject> first(engine.CreateObject("First"));
    engine.Destroy(*first);
    ASSERT_FALSE(first);
    Ref<GameObject> second(engine.CreateObject("Second"));  // may take the same slot
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(first == second);
}

}  // namespace
}  // namespace momsim
