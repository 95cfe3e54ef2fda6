/*
 * Covers the text that describes a rider to other players, in three stages: formatting the own
 * rider's, parsing a received one into the rider's row, and turning that row into an identity fit
 * for use. Parsing keeps the names as sent; only net_remote_identity checks them against the
 * game's models and files. Slots run from 0 to 159, and the rows are global, so every test resets
 * the net state before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bike/bike_definition.h"
#include "core/fs.h"
#include "net/net.h"
#include "tests/common/outside_files.h"
#include "tests/common/temp_home.h"

namespace {

// At file scope because the hook below cannot capture. In order: model, body, bike, wheel and head
// textures, number, name.
const char *own_texts[7];

class RiderInfo : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    net_reset_for_tests();
    net_shell.own_rider_texts = [](const char *texts[7]) {
      for (int i = 0; i < 7; i++) texts[i] = own_texts[i];
    };
  }
  void TearDown() override {
    net_reset_for_tests();
    TempHome::TearDown();
  }
};

TEST_F(RiderInfo, LongFormAndShortFormWhenItDoesNotFit) {
  const char *texts[7] = {"kx250f", "@textures/rider_body-red.png", nullptr, "@w.png", "", "42", "Jo"};
  memcpy(own_texts, texts, sizeof texts);
  char buffer[465];
  net_format_rider_info(buffer, sizeof buffer);
  // A null text and an empty one both give an empty field, so the bars keep their count.
  EXPECT_STREQ(buffer, "kx250f|@textures/rider_body-red.png||@w.png|\n42\nJo");
  // 6 + the lengths: exactly the buffer size is already too long.
  size_t long_length = strlen(buffer);
  char small[64];
  ASSERT_LT(long_length + 1, sizeof small);
  // The long form has 50 characters, 6 separators and 44 of text. A size of 50 leaves no room for
  // the terminator, so the textures are dropped; 51 is enough.
  net_format_rider_info(small, (int)long_length);
  EXPECT_STREQ(small, "kx250f\n42\nJo");
  net_format_rider_info(small, (int)long_length + 1);
  EXPECT_STREQ(small, buffer);
}

TEST_F(RiderInfo, ParseFillsTheRow) {
  // The sixth field and the fourth line have no place in the row and are ignored.
  net_parse_rider_info(7, "yz250|body|bike|wheel|head|sixth\n1234\nAnn Lee\nmore");
  const NetRider &row = net_riders[7];
  const RiderIdentity &r = row.identity;
  EXPECT_STREQ(r.model, "yz250");
  EXPECT_STREQ(r.body_texture, "body");
  EXPECT_STREQ(r.bike_texture, "bike");
  EXPECT_STREQ(r.wheel_texture, "wheel");
  EXPECT_STREQ(r.head_texture, "head");
  // Three digits and a terminator fit, so "1234" is cut.
  EXPECT_STREQ(r.number, "123");
  EXPECT_EQ(r.number[3], 0);
  EXPECT_STREQ(row.name, "Ann Lee");

  // A short number stays short: the name's first letters are not taken in.
  net_parse_rider_info(7, "rm125\n7\nBob");
  EXPECT_STREQ(r.number, "7");
  EXPECT_STREQ(row.name, "Bob");
  EXPECT_STREQ(r.model, "rm125");
  EXPECT_STREQ(r.wheel_texture, "wheel");  // missing fields leave entries as they were

  // With no line breaks only the model changes; number and name stay.
  net_parse_rider_info(7, "cr250");
  EXPECT_STREQ(r.model, "cr250");
  EXPECT_STREQ(r.number, "7");

  // Out of range slots are refused.
  net_parse_rider_info(160, "x");
  net_parse_rider_info(-1, "x");
}

TEST_F(RiderInfo, RemoteNamesAreCheckedBeforeUse) {
  // The one good texture must exist, since a well-formed name without a file is turned down too.
  write_file(home_dir() + "textures/rider_body-red.png", "png");
  const char *known_model = bike_definitions[1]->model_name;
  std::string text = std::string(known_model) +
                     "|@textures/rider_body-red.png|@../../../etc/passwd|/etc/passwd|@textures/none.png\n5\nX";
  net_parse_rider_info(9, text.c_str());
  RiderIdentity id;
  ASSERT_EQ(net_remote_identity(9, &id), 1);
  EXPECT_STREQ(id.model, known_model);
  EXPECT_STREQ(id.body_texture, "@textures/rider_body-red.png");
  // Null for three reasons: the bike name climbs out of the folders, the wheel name is an absolute
  // path, and the head name has no file.
  EXPECT_EQ(id.bike_texture, nullptr);
  EXPECT_EQ(id.wheel_texture, nullptr);
  EXPECT_EQ(id.head_texture, nullptr);
  EXPECT_STREQ(id.number, "5");

  net_parse_rider_info(10, "../models/evil|||\n1\nY");
  ASSERT_EQ(net_remote_identity(10, &id), 1);
  // An unknown model becomes the first definition, so the rider can still be shown.
  EXPECT_STREQ(id.model, bike_definitions[0]->model_name);

  EXPECT_EQ(net_remote_identity(11, &id), 0);  // nobody there
  EXPECT_EQ(net_remote_identity(160, &id), 0);
}

// Texture names from another client that leave the search folders are none,
// and the files they point at are never opened.
TEST_F(RiderInfo, RemoteTextureNamesNeverLeaveTheSearchFolders) {
  OutsideFiles outside(root(), {"secret.png"});
  for (const std::string &name : outside.names_for("secret.png")) {
    SCOPED_TRACE(name);
    // The same name in all four fields, as each texture must be checked on its own.
    std::string text = "kx250f|" + name + "|" + name + "|" + name + "|" + name + "\n5\nX";
    net_parse_rider_info(9, text.c_str());
    RiderIdentity id;
    ASSERT_EQ(net_remote_identity(9, &id), 1);
    EXPECT_EQ(id.body_texture, nullptr);
    EXPECT_EQ(id.bike_texture, nullptr);
    EXPECT_EQ(id.wheel_texture, nullptr);
    EXPECT_EQ(id.head_texture, nullptr);
    EXPECT_FALSE(outside.opened());
  }
}

}  // namespace
