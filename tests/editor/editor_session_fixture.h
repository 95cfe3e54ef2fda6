// An editor session on a small in-memory terrain with its light baked, in a
// window of known size, the interface keys resolved to codes of their own,
// and no panel widget drawn until a case places one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/editor.h"
#include "tests/common/test_terrain.h"

// Codes as the input queue gives named keys: above every character code.
enum EditorTestKey {
  KEY_LEFT = 0x1000 + 0x14b,
  KEY_RIGHT = 0x1000 + 0x14d,
  KEY_UP = 0x1000 + 0x148,
  KEY_DOWN = 0x1000 + 0x150,
  MOUSE_LEFT = 0x1000 + 0x200,
  MOUSE_RIGHT = 0x1000 + 0x201,
  ENTER = 0x1000 + 0x1c,
};

class EditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_keys_ = ui_keys;
    ui_keys = UiKeys{};
    ui_keys.left = KEY_LEFT;
    ui_keys.right = KEY_RIGHT;
    ui_keys.up = KEY_UP;
    ui_keys.down = KEY_DOWN;
    ui_keys.enter = ENTER;
    ui_keys.cursor_left = MOUSE_LEFT;
    ui_keys.cursor_right = MOUSE_RIGHT;
    window_width = 640;
    window_height = 480;
    terrain_ = test_terrain_make(3, 4.0f, [](float x, float z) { return 0.25f * x - 0.125f * z; });
    size_t n = (size_t)terrain_->vertices_per_side;
    terrain_->shading = static_cast<uint8_t *>(malloc(n * n * 3));
    for (size_t i = 0; i < n * n * 3; i++) terrain_->shading[i] = (uint8_t)(i * 7);
    terrain_->shadows = static_cast<uint8_t *>(calloc(n * n, 1));
    editor_widgets_reset();
    editor_init(nullptr, terrain_);
    move_pointer(320, 240);
  }

  void TearDown() override {
    editor_free();
    free(terrain_->shading);
    free(terrain_->shadows);
    free(terrain_->normal_map);
    test_terrain_free(terrain_);
    ui_keys = saved_keys_;
  }

  void move_pointer(int x, int y) {
    pointer_x = x;
    pointer_y = y;
  }

  int vertex_count() const { return terrain_->vertices_per_side * terrain_->vertices_per_side; }

  std::vector<float> heights() const {
    return std::vector<float>(terrain_->heights, terrain_->heights + vertex_count());
  }
  std::vector<uint8_t> shading() const {
    return std::vector<uint8_t>(terrain_->shading, terrain_->shading + vertex_count() * 3);
  }

  // An edit as a brush makes it: the heights and their light change.
  void edit(float amount) {
    for (int i = 0; i < vertex_count(); i++) terrain_->heights[i] += amount;
    for (int i = 0; i < vertex_count() * 3; i++) terrain_->shading[i] = (uint8_t)(terrain_->shading[i] + 1);
    editor_state.modified = 1;
  }

  Terrain *terrain_ = nullptr;
  UiKeys saved_keys_{};
};
