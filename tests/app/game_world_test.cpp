// What the game's start-up makes for the races once its window and bindings
// exist, and what its shutdown frees: the object grid's merge lists, the
// camera keys and the physics world.
#include <gtest/gtest.h>

#include "app/game_world.h"
#include "bike/physics_world.h"
#include "platform/vorl_array.h"
#include "render/camera.h"
#include "track/object_grid.h"

namespace {

class GameWorld : public testing::Test {
 protected:
  // Whatever another case left, the game starts with nothing made.
  void SetUp() override { game_world_shutdown(); }
  void TearDown() override { game_world_shutdown(); }

  static void expect_freed(const GrowableArray &list, const char *what) {
    EXPECT_EQ(list.data, nullptr) << what;
    EXPECT_EQ(list.count, 0) << what;
    EXPECT_EQ(list.capacity, 0) << what;
  }
};

TEST_F(GameWorld, StartUpMakesTheListsAndTheWorld) {
  game_world_startup();
  for (const GrowableArray &list : object_merge_lists) {
    ASSERT_NE(list.data, nullptr);
    EXPECT_EQ(list.element_size, (int)sizeof(int));
    EXPECT_EQ(list.capacity, 16);
    EXPECT_EQ(list.count, 0);
  }
  ASSERT_NE(camera_keys.data, nullptr);
  EXPECT_EQ(camera_keys.element_size, (int)sizeof(CameraKey));
  EXPECT_EQ(camera_keys.capacity, 16);
  EXPECT_EQ(camera_keys.count, 0);
  ASSERT_NE(physics_world, nullptr);
  ASSERT_NE(contact_group, nullptr);
  dVector3 gravity;
  dWorldGetGravity(physics_world, gravity);
  EXPECT_EQ(gravity[0], 0);
  EXPECT_EQ(gravity[1], -32);
  EXPECT_EQ(gravity[2], 0);
}

// Lists grown past their first blocks by a session, as the console's camera
// keys and a busy field's merges grow them, are freed all the same.
TEST_F(GameWorld, ShutdownFreesWhatStartUpMadeAndWhatGrewSince) {
  game_world_startup();
  for (int i = 0; i < 40; i++) {
    ASSERT_EQ(vorl_array_push(&camera_keys, nullptr), 1);
    for (GrowableArray &list : object_merge_lists) ASSERT_EQ(vorl_array_push(&list, &i), 1);
  }
  game_world_shutdown();
  expect_freed(camera_keys, "camera keys");
  expect_freed(object_merge_lists[0], "first merge list");
  expect_freed(object_merge_lists[1], "second merge list");
  EXPECT_EQ(physics_world, nullptr);
  EXPECT_EQ(contact_group, nullptr);

  // A shutdown that finds nothing made frees nothing twice.
  game_world_shutdown();
  expect_freed(camera_keys, "camera keys");
}

}  // namespace
