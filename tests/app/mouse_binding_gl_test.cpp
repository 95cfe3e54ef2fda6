// A riding binding on the mouse: the config names one of its relative axes,
// the bindings open it when they are resolved, and each step's reading is
// the motion since the last.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/bindings.h"
#include "platform/vorl_input.h"
#include "platform/vorl_options.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "tests/common/display.h"
#include "tests/common/temp_home.h"

// Last: SDL's system header brings in X's, whose names clash with others.
#include <SDL.h>

namespace {

class MouseBindingGl : public TempHome {
 protected:
  void TearDown() override {
    bindings_close_axes();
    if (window_) vorl_gl_close(window_);
    TempHome::TearDown();
  }
  VorlWindow *window_ = nullptr;
};

float row_value(const BindingWidget *binding) {
  for (const ControlMapping *row = control_mappings; row->binding; row++) {
    if (row->binding == binding) return row->value;
  }
  return -1;
}

TEST_F(MouseBindingGl, SteeringBoundToTheMouseFollowsItsMotion) {
  SKIP_WITHOUT_DISPLAY();
  setenv("VORL_OPTIONS", "[dinputsticksonly:off]", 1);
  vorl_options_reset_for_tests();
  window_ = vorl_gl_open("Dorvane test", 160, 120, 24, 0, 16, 0, 0);
  ASSERT_NE(window_, nullptr);
  control_mappings_reset();
  ASSERT_EQ(setting_parse_binding(&right_binding, "(0.000000,0.010000)mouse-x"), 1);
  bindings_resolve(window_);
  ASSERT_NE(right_binding.axis, nullptr);
  struct Case {
    int motion;
    float value;
  } cases[] = {{0, 0}, {164, 0.5f}, {0, 0}, {-400, 0}, {1000, 1}};
  for (const Case &c : cases) {
    if (c.motion) {
      SDL_Event event{};
      event.type = SDL_MOUSEMOTION;
      event.motion.xrel = c.motion;
      ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    control_mappings_read_axes(control_mappings);
    EXPECT_NEAR(row_value(&right_binding), c.value, 0.01f) << c.motion;
  }
}

}  // namespace
