#include <gtest/gtest.h>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/session.h"
#include "app/step_input.h"
#include "editor/editor.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/app/race_world.h"
#include "track/track.h"

namespace {

// The game started with "--editor" on rabbithill: each track load opens the
// editor on its terrain, and in the editor view the editor sees every event
// before the game.
class EditorHost : public RabbithillSession {
 protected:
  void SetUp() override {
    RabbithillSession::SetUp();
    editor_enabled = 1;
    ui_keys.left = kArrowLeft;
    int lineup[MAX_RIDERS] = {2};
    session_start(lineup, 0, 0, 0, 1, 0);
    main_loop_defaults(&state_);
    state_.view_mode = VIEW_EDITOR;
  }
  void TearDown() override {
    RabbithillSession::TearDown();
    editor_enabled = 0;
    ui_keys = UiKeys{};
    pause_binding.key_code = 0;
  }

  static constexpr int kArrowLeft = 0x1000 + 0x14b;
  static constexpr int kPause = 0x1019;
  MainLoopState state_;
};

TEST_F(EditorHost, TrackLoadOpensTheEditorAndItsReleaseClosesIt) {
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(editor_state.terrain, terrain);
  EXPECT_EQ(editor_state.undo_count, 1);
  track_free();
  EXPECT_EQ(editor_state.terrain, nullptr);
  EXPECT_EQ(editor_state.reference_heights, nullptr);
  // The session's own release afterwards finds nothing left to free.
}

TEST_F(EditorHost, KeysTheEditorTakesNeverReachTheGame) {
  // The arrow bound to pause as well: in the editor it moves the map only.
  pause_binding.key_code = kArrowLeft;
  float centre = editor_state.view_centre_x;
  step_input_event(&state_, kArrowLeft, 1);
  EXPECT_LT(editor_state.view_centre_x, centre);
  EXPECT_EQ(state_.paused, 0);
  // A key it leaves goes on to the game's rules.
  pause_binding.key_code = kPause;
  step_input_event(&state_, kPause, 1);
  EXPECT_EQ(state_.paused, 1);
  // Tab leaves the editor view.
  step_input_event(&state_, 9, 1);
  EXPECT_EQ(state_.view_mode, VIEW_CHASE);
}

}  // namespace
