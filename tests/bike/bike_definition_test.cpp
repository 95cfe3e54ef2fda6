// The stock table, its lookups and the setup display values.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "bike/bike.h"
#include "bike/bike_definition.h"
#include "core/console.h"
#include "tests/bike/bike_world.h"

namespace {

// Checks the null-terminated array of bike rows from three sides: the rows' own values, the
// functions that find a row by name, and the functions that turn a 0 to 1 setting into display
// units. Tests that look at single bikes go through the exact lookup, and those that state a rule
// for the whole table walk it to the null entry. The last test follows an unknown name through the
// fallback lookup and then through the creation of a bike, so it needs the world fixture, while
// the others only read the stock data.
TEST(BikeDefinitions, TableHoldsFortyFiveUniqueRowsInOrder) {
  std::set<std::string> names;
  // The count is also the index, so it ends on the null entry. The set drops repeated names, so a
  // duplicate row would leave it smaller than the count.
  int count = 0;
  while (bike_definitions[count]) names.insert(bike_definitions[count++]->model_name);
  EXPECT_EQ(count, 45);
  EXPECT_EQ(names.size(), 45u);
  // Three fixed positions pin the order, which matters because the fallback for unknown names
  // takes the first row that matches.
  EXPECT_STREQ(bike_definitions[0]->model_name, "crf450(2013)");
  EXPECT_STREQ(bike_definitions[31]->model_name, "cr125");
  EXPECT_STREQ(bike_definitions[44]->model_name, "rs50yz");
}

TEST(BikeDefinitions, FindMatchesExactly) {
  // A name without its year is only a prefix of the row's name and finds nothing, and neither does
  // one that differs in case.
  EXPECT_EQ(bike_definition_find("crf450"), nullptr);
  EXPECT_EQ(bike_definition_find("CRF450(2013)"), nullptr);
  ASSERT_NE(bike_definition_find("yz250f_se(2006)"), nullptr);
  EXPECT_STREQ(bike_definition_find("125sx")->class_name, "125");
}

// Setup files and older demos name the 250f bikes without a year; both
// reach the same stock rows through the one alias table.
TEST(BikeDefinitions, OldModelNamesAliasToStockRows) {
  // The first four names gain the year 2008. A name that already has its year, one without an
  // alias and the empty name come back unchanged.
  const struct {
    const char *given, *used;
  } cases[] = {
      {"crf250", "crf250(2008)"},
      {"kx250f", "kx250f(2008)"},
      {"rmz250", "rmz250(2008)"},
      {"yz250f", "yz250f(2008)"},
      {"crf250(2013)", "crf250(2013)"},
      {"cr500", "cr500"},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(bike_model_alias(c.given), c.used) << c.given;
    // Only a name that was changed must lead to a stock row; the empty name passes through and
    // would find none.
    if (strcmp(c.given, c.used) != 0) {
      EXPECT_NE(bike_definition_find(c.used), nullptr) << c.used;
    }
  }
  EXPECT_STREQ(bike_model_alias(nullptr), "") << "no name is the stock fallback";
}

struct TellingRow {
  const char *name, *class_name;
  float chassis_mass, primary;
  int front, rear;
  // A ratio of -1 marks a gear the bike lacks, so a five-speed row has it in the sixth place.
  float gears[6];
  // The four speeds are in rpm; peak is the largest value anywhere on the full-throttle curve, not
  // the value at a given speed.
  float inertia, down, up, top, peak;
};

const TellingRow telling_rows[] = {
    {"crf450(2013)",
     "450f",
     4.735f,
     2.7391f,
     13,
     48,
     {1.8f, 1.4706f, 1.2353f, 1.05f, 0.9091f, -1},
     0.00885f,
     6000,
     10500,
     12000,
     31.0f},
    {"250sx(2012)",
     "250",
     4.3656f,
     2.7692f,
     13,
     48,
     {2.0f, 1.6f, 1.3333f, 1.1429f, 0.9545f, -1},
     0.00684f,
     6000,
     9000,
     10500,
     32.58f},
    {"crf250(2013)",
     "250f",
     4.24f,
     3.1667f,
     13,
     49,
     {2.3571f, 1.8824f, 1.55f, 1.3333f, 1.1364f, -1},
     0.00488f,
     8000,
     12500,
     13250,
     18.65f},
    {"250sxf(2013)",
     "250f",
     4.24f,
     3.0417f,
     13,
     50,
     {2.4615f, 2.0f, 1.6471f, 1.3684f, 1.1905f, 1.0909f},
     0.00488f,
     8000,
     12500,
     13250,
     18.87f},
    {"cr125",
     "125",
     3.6538f,
     3.15f,
     13,
     52,
     {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, -1},
     0.00488f,
     9400,
     12000,
     12750,
     15.97f},
    {"rs50cr",
     "50",
     3.3413f,
     3.7143f,
     12,
     55,
     {3.0909f, 2.0f, 1.5f, 1.2f, 1.0455f, 0.9565f},
     0.00119f,
     9400,
     12000,
     12750,
     4.31f},
};

TEST(BikeDefinitions, TellingRowsCarryTheirValues) {
  for (const TellingRow &row : telling_rows) {
    SCOPED_TRACE(row.name);
    const BikeDefinition *d = bike_definition_find(row.name);
    // Stops the whole test on a missing row, since each check below reads through the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->class_name, row.class_name);
    EXPECT_NEAR(d->chassis_mass, row.chassis_mass, 1e-3);
    EXPECT_FLOAT_EQ(d->primary_reduction, row.primary);
    EXPECT_EQ(bike_def_front_sprocket(d), row.front);
    EXPECT_EQ(bike_def_rear_sprocket(d), row.rear);
    for (int g = 0; g < 6; g++) EXPECT_FLOAT_EQ(d->gear_ratios[g], row.gears[g]);
    EXPECT_FLOAT_EQ(d->engine_inertia, row.inertia);
    EXPECT_EQ(d->downshift_rpm, row.down);
    EXPECT_EQ(d->upshift_rpm, row.up);
    EXPECT_EQ(d->top_rpm, row.top);
    // Starts far below the curve's values, which go negative at high rpm, so the first point
    // always replaces it.
    float peak = -1000;
    for (float t : d->full_throttle_torque) peak = t > peak ? t : peak;
    EXPECT_NEAR(peak, row.peak, 1e-3);
  }
}

TEST(BikeDefinitions, EveryRowSharesGeometryAndCurveShape) {
  // The first eight points of the closed-throttle curve: a slight push at the lowest speeds, 0 at
  // the fourth point, then engine braking. Such small whole numbers are exact as floats, so they
  // are compared without a tolerance.
  const float closed[8] = {2, 2, 1, 0, -1, -1, -2, -2};
  for (int i = 0; bike_definitions[i]; i++) {
    const BikeDefinition *d = bike_definitions[i];
    SCOPED_TRACE(d->model_name);
    EXPECT_FLOAT_EQ(d->front_wheel.axle[2], 1.11f);
    EXPECT_FLOAT_EQ(d->rear_wheel.axle[2], 6.0f);
    EXPECT_FLOAT_EQ(d->linkage_ratio_extended, 0.6154f);
    for (int k = 0; k < 8; k++) EXPECT_EQ(d->closed_throttle_torque[k], closed[k]);
    EXPECT_EQ(d->closed_throttle_torque[49], -23);
    EXPECT_GT(d->gear_ratios[0], 0);
    EXPECT_STREQ(d->frame_shape, "@generic_frame.shp");
    EXPECT_STREQ(d->rider_shape, "@generic_rider.shp");
    // Compares addresses: the rows must share the one array of joint points, not hold equal
    // copies.
    EXPECT_EQ(d->joint_points, rider_joint_points);
    // The full-throttle curve rises to one peak and then falls through 0.
    int top = 0;
    for (int k = 1; k < BIKE_TORQUE_POINTS; k++)
      if (d->full_throttle_torque[k] > d->full_throttle_torque[top]) top = k;
    // Level stretches are allowed after the peak, but no rise. In the first row the peak is 31 at
    // point 14, and the curve falls to 14.4 at point 23, 0 at 24 and -10 at 25.
    for (int k = top + 1; k < BIKE_TORQUE_POINTS; k++)
      EXPECT_LE(d->full_throttle_torque[k], d->full_throttle_torque[k - 1]);
    EXPECT_LT(d->full_throttle_torque[49], 0);
  }
  const BikeDefinition *first = bike_definitions[0];
  EXPECT_FLOAT_EQ(first->full_throttle_torque[0], 5);
  EXPECT_FLOAT_EQ(first->full_throttle_torque[14], 31);
  EXPECT_NEAR(first->full_throttle_torque[23], 14.4f, 1e-4);
  EXPECT_FLOAT_EQ(first->full_throttle_torque[24], 0);
  EXPECT_FLOAT_EQ(first->full_throttle_torque[25], -10);
  EXPECT_STREQ(first->frame_model, "@crf450v2013_frame.zm");
  EXPECT_STREQ(first->bike_texture, "@crf450v2013.png");
  EXPECT_STREQ(first->side_plates_model, "@crf450v2013_side_plates.zm");
}

// The class belongs to the row, not to the model: the 350sxf counts as a 450f in 2011 and as a
// 250f in 2013.
TEST(BikeDefinitions, SpecialRowsFollowTheirBase) {
  EXPECT_STREQ(bike_definition_find("350sxf(2011)")->class_name, "450f");
  EXPECT_STREQ(bike_definition_find("350sxf(2013)")->class_name, "250f");
  const BikeDefinition *se = bike_definition_find("yz250f_se(2006)"), *base = bike_definition_find("yz250f(2007)");
  EXPECT_STRNE(se->bike_texture, base->bike_texture);
  EXPECT_STREQ(se->frame_model, base->frame_model);
  // Compares the whole curve byte for byte, so the special edition differs in its texture but not
  // in its frame or engine torque.
  EXPECT_EQ(memcmp(se->full_throttle_torque, base->full_throttle_torque, sizeof se->full_throttle_torque), 0);
  EXPECT_STREQ(bike_definition_find("rs50kx")->frame_model, bike_definition_find("kx125")->frame_model);
  EXPECT_EQ(bike_definition_find("rs50kx")->clutch_spring, 1200);
}

// Only the 450s and the two-stroke 250s carry the heavy rider; the 350s,
// built on the 450 chassis, do not.
TEST(BikeDefinitions, RiderMassFollowsTheClass) {
  for (int i = 0; bike_definitions[i]; i++) {
    const BikeDefinition *d = bike_definitions[i];
    SCOPED_TRACE(d->model_name);
    // Looks for 450 in the model name, not the class: 350sxf(2011) has class 450f and would
    // wrongly count as heavy. The class must equal 250 exactly, which leaves out the 250f bikes.
    bool heavy = strstr(d->model_name, "450") || strcmp(d->class_name, "250") == 0;
    EXPECT_EQ(d->rider_mass, heavy ? 5.46875f : 4.6875f);
  }
}

TEST(BikeDefinitions, SetupDisplayValuesClampTheFraction) {
  const BikeDefinition *d = bike_definitions[0];
  // Fraction 0 gives the softest spring, 376.30 x 0.000744082 = 0.28 kg/mm; 2 is held to 1 and
  // gives the stiffest, 0.68. The shock's factor below is twice the fork's, and 304.8 turns feet
  // into millimetres, so 0.25 ft of oil level reads 76.2 mm.
  EXPECT_NEAR(bike_def_fork_spring_kgmm(d, 0), 376.30f * 0.000744082f, 1e-5);
  EXPECT_NEAR(bike_def_fork_spring_kgmm(d, 2), 913.88f * 0.000744082f, 1e-5);
  EXPECT_NEAR(bike_def_fork_preload_mm(d, -1), 0, 1e-6);
  EXPECT_NEAR(bike_def_fork_oil_level_mm(d, 1), 0.25f * 304.8f, 1e-3);
  EXPECT_NEAR(bike_def_shock_spring_kgmm(d, 0.5f), (2486.29f + 5174.16f) / 2 * 0.00148816f, 1e-3);
  EXPECT_NEAR(bike_def_shock_preload_mm(d, 1), 0.0275f * 304.8f, 1e-3);
}

class BikeDefinitionFallback : public BikeWorld {};

// An unknown model falls back to the first row holding "125" or "250f".
TEST_F(BikeDefinitionFallback, UnknownModelsUseTheFirstMatchingRow) {
  // A name containing 125 lands on cr125, one with no such hint on kx250f(2013), and a known name
  // on its own row.
  struct Case {
    const char *asked, *used;
  } cases[] = {{"cr125x", "cr125"}, {"xyz", "kx250f(2013)"}, {"crf450(2013)", "crf450(2013)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked);
    // The ring's write position, kept to tell whether the lookup printed a line: a substitution
    // must, an exact match must not.
    int before = console_ring_next;
    const BikeDefinition *d = bike_definition_for(c.asked);
    EXPECT_STREQ(d->model_name, c.used);
    if (strcmp(c.asked, c.used) != 0) {
      ASSERT_NE(console_ring_next, before);
      // The newest line is one slot before the write position. Adding CONSOLE_LINES first keeps
      // the index from going negative when that position is 0.
      const char *line = console_ring[(console_ring_next + CONSOLE_LINES - 1) % CONSOLE_LINES];
      std::string expected = std::string("bike info for '") + c.asked + "' not found using '" + c.used + "' instead";
      // Only the start is compared, so whatever the console puts after the message does not
      // matter.
      EXPECT_EQ(std::string(line).substr(0, expected.size()), expected);
    } else {
      EXPECT_EQ(console_ring_next, before);
    }
  }
  // Creation takes the same fallback, and the bike then reports the name of the row used, not the
  // one asked for. The eleven-digit number is cut to its first seven characters.
  RiderRecord *bike = bike_create("cr125x", 3, "12345678901", nullptr, nullptr, nullptr, nullptr);
  bikes_.push_back(bike);
  EXPECT_STREQ(bike_get_model_name(bike), "cr125");
  EXPECT_STREQ(bike_get_number_text(bike), "1234567");
  EXPECT_EQ(bike->slot, 3);
}

}  // namespace
