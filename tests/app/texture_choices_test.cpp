// The appearance choices of the bike setup come from the texture files the
// data folders hold, and a choice saved in the config comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config_file.h"
#include "app/settings.h"
#include "app/texture_choices.h"
#include "platform/vorl_array.h"
#include "tests/common/temp_home.h"

namespace {

class TextureChoices : public TempHome {};

// Turns an array of C strings into values that can be compared; a null entry becomes "(none)",
// which is how the table below spells a choice without a file.
std::vector<std::string> texts(const GrowableArray &list) {
  std::vector<std::string> out;
  const char *const *items = vorl_array_items<const char *>(&list);
  for (int i = 0; i < list.count; i++) out.push_back(items[i] ? items[i] : "(none)");
  return out;
}

TEST_F(TextureChoices, OnlyPngColourTexturesWithThePrefixAreOffered) {
  // The names left out break a rule each: a _norm or _spec ending, a .ppm extension, or a start
  // that is not exactly the prefix, as in xrider_body-x.png.
  for (const char *name :
       {"textures/rider_body-red.png", "textures/rider_body-red_norm.png", "rider_body-red_spec.png", "rider_body-.png",
        "rider_body-blue.ppm", "xrider_body-x.png", "rider_body_norm.png", "kx250fv2013-team.png", "kx250f-gold.png"}) {
    write_file(data_dir() + name, "x");
  }
  // Entry 0 is a null path named "default", there even when no file matches. A name is what stands
  // between prefix and .png, so rider_body-.png gives an empty one; the path keeps its folder and
  // gains a leading @.
  const struct {
    const char *prefix;
    std::vector<std::string> paths, names;
  } cases[] = {
      {"rider_body-", {"(none)", "@rider_body-.png", "@textures/rider_body-red.png"}, {"default", "", "red"}},
      // A prefix ends in "-": the 2013 model's files are not the older one's.
      {"kx250f-", {"(none)", "@kx250f-gold.png"}, {"default", "gold"}},
      {"wheels-", {"(none)"}, {"default"}},
  };
  TextureChoiceList list = {};
  for (const auto &c : cases) {
    // Refilled in place, whatever the previous prefix left.
    texture_choices_build(&list.paths, &list.names, c.prefix);
    EXPECT_EQ(texts(list.paths), c.paths) << c.prefix;
    EXPECT_EQ(texts(list.names), c.names) << c.prefix;
  }
  vorl_array_free(&list.paths);
  vorl_array_free(&list.names);
}

TEST_F(TextureChoices, TheGeneratedSetOffersChoicesAndTheConfigRestoresOne) {
  use_game_data();
  // Comes before config_read, so that the options the config names by their text already exist.
  settings_build_texture_choices();
  for (const ChoiceWidget *c :
       {&rider_texture_choice, &head_texture_choice, &bike_texture_choice, &wheel_texture_choice}) {
    // A count of 1 would be the default alone, with no texture found.
    EXPECT_GT(c->count, 1) << c->label;
  }
  write_file(home_dir() + "config", "rider_texture=alt2\nwheel_texture=alt1\n");
  config_read();
  ASSERT_GE(rider_texture_choice.index, 1);
  EXPECT_STREQ(rider_texture_choice.options[rider_texture_choice.index], "alt2");
  EXPECT_STREQ(wheel_texture_choice.options[wheel_texture_choice.index], "alt1");
  // Options and paths run in parallel: the index of "alt2" must also pick its file.
  EXPECT_STREQ(vorl_array_items<const char *>(&rider_texture_list.paths)[rider_texture_choice.index],
               "@rider_body-alt2.png");
}

}  // namespace
