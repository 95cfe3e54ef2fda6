// The riding bindings as the control vector sees them.
#include <gtest/gtest.h>

#include <cmath>

#include "app/bindings.h"
#include "app/settings.h"
#include "bike/bike_definition.h"

namespace {

TEST(Bindings, PressingLeftAndRightTogetherSteersStraight) {
  control_mappings_reset();
  float vector[CONTROL_SLOTS];
  for (ControlMapping *row = control_mappings; row->binding; row++) {
    if (row->binding == &left_binding || row->binding == &right_binding || row->binding == &throttle_binding ||
        row->binding == &lean_forward_binding) {
      row->value = 1;
    }
  }
  control_mappings_sum(control_mappings, vector);
  const float expected[CONTROL_SLOTS] = {0, 1, 0, 0, 0, 0, 0, 0, -1};
  for (int i = 0; i < CONTROL_SLOTS; i++) EXPECT_EQ(vector[i], expected[i]) << i;
  // The working copy keeps its values; the table itself never changes.
  EXPECT_EQ(control_table[0].value, 0);
  EXPECT_EQ(control_table[CONTROL_MAPPING_ROWS].binding, nullptr);
}

TEST(Bindings, AxisReadingsMapOntoTheirRange) {
  struct Case {
    float lo, hi;
    int raw;
    float value;
  } cases[] = {
      {0.0625f, 0.9375f, 0, 0},
      {0.0625f, 0.9375f, 32768, 1},
      {0.0625f, 0.9375f, 16384, 0.5f},
      {-0.0625f, -0.9375f, -16384, 0.5f},
      {-0.0625f, -0.9375f, 16384, 0},
      // Equal bounds: no range to divide by, so all or nothing past the bound.
      {0.5f, 0.5f, 16384, 1},
      {0.5f, 0.5f, 16383, 0},
      {-0.5f, -0.5f, -20000, 1},
      {0, 0, 0, 1},
      {-0.5f, -0.5f, 0, 0},
  };
  for (const Case &c : cases) {
    BindingWidget b = {"Axis", nullptr, 0, "Joystick1.axis[0]", nullptr, c.lo, c.hi, {}};
    float v = binding_axis_value(&b, c.raw);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(v, c.value) << c.lo << " " << c.hi << " " << c.raw;
  }
}

TEST(Bindings, BikeChoiceOffersEveryStockModel) {
  // The menu has its own order; every option must name a stock model and
  // every stock model must be offered once.
  int offered[BIKE_MODEL_COUNT] = {};
  for (int i = 0; i < BIKE_MODEL_COUNT; i++) {
    const BikeDefinition *def = bike_definition_find(bike_models[i]);
    ASSERT_NE(def, nullptr) << bike_models[i];
    for (int j = 0; j < BIKE_MODEL_COUNT; j++) offered[j] += bike_definitions[j] == def;
  }
  for (int j = 0; j < BIKE_MODEL_COUNT; j++) EXPECT_EQ(offered[j], 1) << bike_definitions[j]->model_name;
}

}  // namespace
