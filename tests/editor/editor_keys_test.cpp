/*
 * Feeds key codes and pointer positions to editor_key and editor_step and checks the editor's
 * global state and the return value, where 1 means the editor consumed the key and 0 leaves it to
 * the game. Plain cases use the shared session as it starts; EditorPanel adds widget rectangles,
 * so that what lies under the pointer decides where a press goes. Tables of cases cover the key
 * map and the digit keys. A recurring check is the undo count together with the modified flag,
 * which shows whether a snapshot was taken.
 */
#include <cmath>

#include "tests/editor/editor_session_fixture.h"

namespace {

using EditorKeys = EditorSession;

// The panel as the view lays it out: a slider and a mode button over the
// "dummy" that covers the whole panel strip on the left.
class EditorPanel : public EditorSession {
 protected:
  void SetUp() override {
    EditorSession::SetUp();
    // This rectangle contains the others, so a point on a button also lies on the dummy and the
    // narrower widget has to win.
    editor_dummy.rect = WidgetRect{0, 0, 200, 480};
    editor_zoom.rect = WidgetRect{10, 10, 190, 30};
    // The track is narrower than the slider's rectangle; its ends, 60 and 180, are the x positions
    // that stand for the slider's two end values.
    editor_zoom.track_x0 = 60;
    editor_zoom.track_x1 = 180;
    editor_mode_buttons[EDITOR_SNAP].rect = WidgetRect{10, 40, 190, 60};
    editor_save_button.rect = WidgetRect{10, 70, 190, 90};
  }
};

TEST_F(EditorKeys, TabIsLeftToTheGame) {
  EXPECT_EQ(editor_key(9, 1), 0);
  EXPECT_EQ(editor_key(9, 0), 0);
}

TEST_F(EditorKeys, StatusShowsTheCharacterPressed) {
  // Printable codes show the character as well; 1 and 200 show the hex code alone.
  struct Case {
    int code;
    const char *status;
  } cases[] = {{'a', "Pressed 0x61 ('a')"},
               {' ', "Pressed 0x20 (' ')"},
               {'#', "Pressed 0x23 ('#')"},
               {1, "Pressed 0x01"},
               {200, "Pressed 0xc8"}};
  for (const Case &c : cases) {
    editor_key(c.code, 1);
    EXPECT_STREQ(editor_state.status, c.status) << c.code;
  }
}

// Which keys the map consumes in which mode.
struct ConsumeCase {
  int code;
  int mode;
  int consumed;
};

class KeyConsumed : public EditorSession, public ::testing::WithParamInterface<ConsumeCase> {};

TEST_P(KeyConsumed, ByMode) {
  const ConsumeCase &c = GetParam();
  // The mode is set directly, so no change of mode and no snapshot happen before the key.
  editor_state.mode = c.mode;
  EXPECT_EQ(editor_key(c.code, 1), c.consumed) << "key " << c.code << " mode " << c.mode;
}

// Case matters: 'X' is consumed among decals but not among billboards, where 'x' is. Codes 8, 127
// and 13 are Backspace, Delete and Enter.
INSTANTIATE_TEST_SUITE_P(
    Map, KeyConsumed,
    ::testing::Values(
        // Keys of every mode, "i" included.
        ConsumeCase{'i', EDITOR_RAISE, 1}, ConsumeCase{'i', EDITOR_STATUES, 1}, ConsumeCase{'u', EDITOR_DECALS, 1},
        ConsumeCase{'f', EDITOR_TIMING_GATE, 1}, ConsumeCase{'-', EDITOR_BILLBOARDS, 1},
        ConsumeCase{'[', EDITOR_SNAP, 1}, ConsumeCase{8, EDITOR_TILEMAP_EDIT, 1},
        ConsumeCase{KEY_LEFT, EDITOR_RAISE, 1}, ConsumeCase{KEY_DOWN, EDITOR_DECALS, 1},
        // Keys of some modes only.
        ConsumeCase{'x', EDITOR_BILLBOARDS, 1}, ConsumeCase{'x', EDITOR_STATUES, 1}, ConsumeCase{'x', EDITOR_DECALS, 1},
        ConsumeCase{'x', EDITOR_RAISE, 0}, ConsumeCase{127, EDITOR_STATUES, 1}, ConsumeCase{127, EDITOR_SMOOTH, 0},
        ConsumeCase{'X', EDITOR_DECALS, 1}, ConsumeCase{'X', EDITOR_BILLBOARDS, 0}, ConsumeCase{'d', EDITOR_STATUES, 1},
        ConsumeCase{'d', EDITOR_DECALS, 1}, ConsumeCase{'d', EDITOR_GRADIENT_EDIT, 0},
        // The game's own keys.
        ConsumeCase{'q', EDITOR_RAISE, 0}, ConsumeCase{'0', EDITOR_RAISE, 0}, ConsumeCase{13, EDITOR_TIMING_GATE, 0}));

TEST_F(EditorKeys, ReleasesOffThePanelAreLeftToTheGame) {
  EXPECT_EQ(editor_key(KEY_LEFT, 0), 0);
  EXPECT_EQ(editor_key(KEY_UP, 0), 0);
}

TEST_F(EditorKeys, ZoomKeysGoPastTheSliderInwardsAndStopAtItsOuterEnd) {
  for (int i = 0; i < 30; i++) editor_key('=', 1);
  // Inward zoom runs on to 16 although the slider ends at 8; outward it stops at the slider's end,
  // -3.
  EXPECT_DOUBLE_EQ(editor_zoom.value, 16);
  EXPECT_GT(editor_zoom.value, editor_zoom.max);
  for (int i = 0; i < 60; i++) editor_key('-', 1);
  EXPECT_DOUBLE_EQ(editor_zoom.value, -3);
}

TEST_F(EditorKeys, StrengthKeysStayInsideTheSlider) {
  editor_key('[', 1);
  EXPECT_DOUBLE_EQ(editor_strength.value, 2.75);
  // Sixty presses are enough to cross the range, so the value must rest on the end, -5, and then
  // on 5.
  for (int i = 0; i < 60; i++) editor_key('[', 1);
  EXPECT_DOUBLE_EQ(editor_strength.value, -5);
  for (int i = 0; i < 60; i++) editor_key(']', 1);
  EXPECT_DOUBLE_EQ(editor_strength.value, 5);
}

TEST_F(EditorKeys, ArrowsMoveTheViewAQuarterOfItsWidth) {
  editor_zoom.value = 2;
  // At Zoom 2 the view is extent / 4 wide, and one arrow press moves it by a quarter of that,
  // extent / 16.
  float quarter = terrain_->extent / 4 / 4;
  float x = editor_state.view_centre_x, z = editor_state.view_centre_z;
  editor_key(KEY_LEFT, 1);
  EXPECT_FLOAT_EQ(editor_state.view_centre_x, x - quarter);
  editor_key(KEY_RIGHT, 1);
  editor_key(KEY_RIGHT, 1);
  EXPECT_FLOAT_EQ(editor_state.view_centre_x, x + quarter);
  // Up goes toward smaller z.
  editor_key(KEY_UP, 1);
  EXPECT_FLOAT_EQ(editor_state.view_centre_z, z - quarter);
  editor_key(KEY_DOWN, 1);
  EXPECT_FLOAT_EQ(editor_state.view_centre_z, z);
}

// Digit keys choose modes; a snapshot comes with a change of mode only.
struct DigitCase {
  int from_mode;
  int key;
  int to_mode;
  int snapshots;
};

class DigitKey : public EditorSession, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(DigitKey, ChoosesItsModeWithASnapshotOnChange) {
  const DigitCase &c = GetParam();
  editor_state.mode = c.from_mode;
  edit(1);
  EXPECT_EQ(editor_key(c.key, 1), 1);
  EXPECT_EQ(editor_state.mode, c.to_mode);
  // The session starts with one snapshot, hence the 1. Taking another clears the modified flag
  // that edit set; without one the flag stays.
  EXPECT_EQ(editor_state.undo_count, 1 + c.snapshots);
  EXPECT_EQ(editor_state.modified, c.snapshots ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DigitKey,
    ::testing::Values(DigitCase{EDITOR_RAISE, '1', EDITOR_SMOOTH, 1}, DigitCase{EDITOR_RAISE, '2', EDITOR_SNAP, 1},
                      DigitCase{EDITOR_RAISE, '3', EDITOR_GRADIENT_LINEAR_PAINT, 1},
                      DigitCase{EDITOR_RAISE, '4', EDITOR_GRADIENT_LINEAR_ADD, 1},
                      DigitCase{EDITOR_RAISE, '5', EDITOR_GRADIENT_RADIAL_PAINT, 1},
                      DigitCase{EDITOR_RAISE, '6', EDITOR_GRADIENT_RADIAL_ADD, 1},
                      DigitCase{EDITOR_RAISE, '7', EDITOR_GRADIENT_PLACEMENT, 1},
                      DigitCase{EDITOR_RAISE, '8', EDITOR_GRADIENT_EDIT, 1},
                      DigitCase{EDITOR_DECALS, '9', EDITOR_TIMING_GATE, 1},
                      // Already there: the gradient paint's unsaved strokes stay unsnapshotted.
                      DigitCase{EDITOR_GRADIENT_LINEAR_PAINT, '3', EDITOR_GRADIENT_LINEAR_PAINT, 0},
                      DigitCase{EDITOR_TIMING_GATE, '9', EDITOR_TIMING_GATE, 0}));

TEST_F(EditorKeys, BackspaceUndoesTheLastEdit) {
  std::vector<float> before = heights();
  edit(4);
  EXPECT_EQ(editor_key(8, 1), 1);
  EXPECT_EQ(heights(), before);
  EXPECT_STREQ(editor_state.status, "Undo!");
}

TEST_F(EditorKeys, UKeyTakesASnapshot) {
  edit(1);
  editor_key('u', 1);
  EXPECT_EQ(editor_state.undo_count, 2);
  EXPECT_STREQ(editor_state.status, "OK");
}

TEST_F(EditorPanel, PressOverAWidgetIsLeftToTheGameItsReleaseIsNot) {
  struct Spot {
    int x, y, widget;
  } spots[] = {{100, 20, EDITOR_W_ZOOM}, {100, 50, EDITOR_SNAP}, {100, 300, EDITOR_W_DUMMY}};
  for (const Spot &s : spots) {
    move_pointer(s.x, s.y);
    EXPECT_EQ(editor_key(MOUSE_LEFT, 1), 0) << s.widget;
    // Mode buttons use the mode number as their widget number. A press records the number offset
    // by EDITOR_BUTTON_WIDGET, and the release sets the field back to 0.
    EXPECT_EQ(editor_state.button, s.widget + EDITOR_BUTTON_WIDGET);
    EXPECT_EQ(editor_key(MOUSE_LEFT, 0), 1) << s.widget;
    EXPECT_EQ(editor_state.button, 0);
  }
}

TEST_F(EditorPanel, ClickOnEmptyPanelHitsDummyAndDoesNothing) {
  // An unsnapshotted edit is left pending, so that a stray snapshot would show in the undo count
  // and the modified flag.
  edit(1);
  move_pointer(100, 300);
  EditorState before = editor_state;
  editor_key(MOUSE_LEFT, 1);
  editor_step();
  editor_key(MOUSE_LEFT, 0);
  EXPECT_EQ(hovered_widget, EDITOR_W_DUMMY);
  EXPECT_EQ(editor_state.mode, before.mode);
  EXPECT_EQ(editor_state.undo_count, before.undo_count);
  EXPECT_EQ(editor_state.modified, 1);
  EXPECT_DOUBLE_EQ(editor_zoom.value, 1);
  EXPECT_FLOAT_EQ(editor_state.view_centre_x, before.view_centre_x);
}

TEST_F(EditorPanel, ModeButtonTakesASnapshotOnlyWhenTheModeChanges) {
  edit(1);
  move_pointer(100, 50);
  editor_key(MOUSE_LEFT, 1);
  editor_key(MOUSE_LEFT, 0);
  EXPECT_EQ(editor_state.mode, EDITOR_SNAP);
  EXPECT_EQ(editor_state.undo_count, 2);
  // The pointer still rests on the button of the mode already chosen, so Enter must leave this new
  // edit without a snapshot.
  edit(1);
  editor_key(ENTER, 1);
  EXPECT_EQ(editor_state.mode, EDITOR_SNAP);
  EXPECT_EQ(editor_state.undo_count, 2);
  EXPECT_EQ(editor_state.modified, 1);
}

TEST_F(EditorPanel, KeysTypedOverASliderGoToTheSlider) {
  move_pointer(100, 20);
  float centre = editor_state.view_centre_x;
  editor_state.status = "OK";
  EXPECT_EQ(editor_key('s', 1), 1);
  EXPECT_STRNE(editor_state.status, "Saved!");
  // Off the slider this key would choose the timing gate mode, and '=' below would zoom in.
  EXPECT_EQ(editor_key('9', 1), 1);
  EXPECT_EQ(editor_state.mode, EDITOR_RAISE);
  EXPECT_EQ(editor_key('=', 1), 1);
  EXPECT_DOUBLE_EQ(editor_zoom.value, 1);
  // The arrows step the slider instead of moving the view.
  EXPECT_EQ(editor_key(KEY_RIGHT, 1), 1);
  EXPECT_DOUBLE_EQ(editor_zoom.value, 1.125);
  EXPECT_FLOAT_EQ(editor_state.view_centre_x, centre);
  // Unlike a release off the panel, one over a slider is consumed.
  EXPECT_EQ(editor_key(KEY_RIGHT, 0), 1);
}

TEST_F(EditorPanel, CapturedSliderFollowsTheDraggedPointer) {
  move_pointer(60, 20);
  editor_key(MOUSE_LEFT, 1);
  EXPECT_DOUBLE_EQ(editor_zoom.value, -3);
  move_pointer(180, 20);
  editor_step();
  EXPECT_DOUBLE_EQ(editor_zoom.value, 8);
  // Halfway along the track from 60 to 180 gives the middle of -3 and 8, which is 2.5.
  move_pointer(120, 20);
  editor_step();
  EXPECT_DOUBLE_EQ(editor_zoom.value, 2.5);
  // Off the slider the capture holds but the value stays.
  move_pointer(120, 300);
  editor_step();
  EXPECT_DOUBLE_EQ(editor_zoom.value, 2.5);
  editor_key(MOUSE_LEFT, 0);
  // Back over the left end, which would give -3 if the capture had outlived the release.
  move_pointer(60, 20);
  editor_step();
  EXPECT_DOUBLE_EQ(editor_zoom.value, 2.5);
}

TEST_F(EditorPanel, CopyGradientWithoutSelectionSaysSo) {
  editor_copy_gradient_button.rect = WidgetRect{10, 100, 190, 120};
  move_pointer(100, 110);
  editor_key(MOUSE_LEFT, 1);
  EXPECT_STREQ(editor_state.status, "No gradient selected");
}

TEST_F(EditorKeys, RightButtonPanKeepsTheGrabbedPointUnderThePointer) {
  editor_zoom.value = 1.5;
  move_pointer(300, 200);
  float grabbed_x, grabbed_z;
  editor_mouse_world(&grabbed_x, &grabbed_z);
  EXPECT_EQ(editor_key(MOUSE_RIGHT, 1), 1);
  // Small and large moves, then the same point twice: a step without motion must not make the view
  // drift.
  const int path[][2] = {{310, 195}, {350, 260}, {200, 100}, {200, 100}};
  for (const auto &p : path) {
    move_pointer(p[0], p[1]);
    editor_step();
    float x, z;
    editor_mouse_world(&x, &z);
    EXPECT_NEAR(x, grabbed_x, 1e-3f);
    EXPECT_NEAR(z, grabbed_z, 1e-3f);
  }
  EXPECT_EQ(editor_key(MOUSE_RIGHT, 0), 1);
  float centre = editor_state.view_centre_x;
  // With the button up, moving must leave the view where it is.
  move_pointer(400, 400);
  editor_step();
  EXPECT_FLOAT_EQ(editor_state.view_centre_x, centre);
}

}  // namespace
