// The game's own menu pages driving the client: Bike Setup edits, Connect
// and Request Restart on the Multiplayer page, with the hooks the game
// installs at start-up.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_pages.h"
#include "app/net_shell.h"
#include "app/settings.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "core/string_pool.h"
#include "gfx/widget.h"
#include "net/net.h"
#include "net/reliable.h"
#include "tests/net/net_fixture.h"
#include "ui/menu.h"

namespace {

constexpr int kEnter = 0x101C;

class OnlineMenus : public NetClient {
 protected:
  void SetUp() override {
    NetClient::SetUp();
    menu_reset();
    menu_pages_install(&quit_);
    ui_keys = UiKeys{};
    ui_keys.enter = kEnter;
    saved_name_ = name_field.text;
  }
  void TearDown() override {
    widget_text_set(&name_field, saved_name_.c_str());
    menu_reset();
    NetClient::TearDown();
  }
  // A key on an item of the open page, as the frame loop hands it over.
  static void press(int item, int key) {
    menu_item = item;
    menu_key(key);
    menu_input_blocked = 0;
  }
  size_t rider_infos() const {
    size_t n = 0;
    for (const ClientMessage &m : server.messages) n += m.subtype == SUBTYPE_RIDER_INFO;
    return n;
  }

  volatile sig_atomic_t quit_ = 0;
  std::string saved_name_;
};

TEST_F(OnlineMenus, BikeSetupEditsGoOutOnceThePagesAreClosed) {
  connect_and_start();
  // From here on the open page is the one the game's own hook reports.
  net_shell_install();
  const size_t before = rider_infos();

  menu_open(MENU_BIKE_SETUP);
  press(4, 'Z');  // the Name field
  ASSERT_EQ(net_rider_info_dirty, 1);
  step(8);
  EXPECT_EQ(rider_infos(), before) << "sent while Bike Setup is open";
  press(6, kEnter);  // Riding Gear opens the chooser
  ASSERT_EQ(menu_id, MENU_CHOOSER);
  step(8);
  EXPECT_EQ(rider_infos(), before) << "sent while the chooser is open";
  press(0, kEnter);  // Cancel, back to Bike Setup
  ASSERT_EQ(menu_id, MENU_BIKE_SETUP);
  step(8);
  EXPECT_EQ(rider_infos(), before);

  menu_open(MENU_NONE);
  step(8);
  ASSERT_EQ(rider_infos(), before + 1);
  const std::string &payload = server.messages.back().payload;
  EXPECT_EQ(payload.substr(payload.rfind('\n') + 1), std::string(name_field.text));
  EXPECT_NE(payload.find('Z'), std::string::npos);
  EXPECT_EQ(net_rider_info_dirty, 0);
}

// Connect pressed again while online: an answered connection leaves through
// the goodbye the server must confirm, the menu staying open; one the server
// has not answered yet is dropped at once.
TEST_F(OnlineMenus, ConnectWhileOnlineLeavesTheServer) {
  connect_and_start();
  menu_open(MENU_MULTIPLAYER);
  press(1, kEnter);
  EXPECT_EQ(net_state, NET_LEAVING);
  EXPECT_NE(server_socket, -1) << "still waiting for the server";
  EXPECT_EQ(menu_id, MENU_MULTIPLAYER);
  ASSERT_TRUE(step_until([] { return server_socket == -1; }, 400));
  EXPECT_GE(server.goodbyes, 1);
  EXPECT_TRUE(console_has("Disconnected"));

  // Contacting: the hello is out, no answer has been read.
  console_clear();
  const int goodbyes = server.goodbyes;
  connect_address = string_intern(server.address().c_str());
  game_clock += 1.0 / 128;
  net_update();
  ASSERT_NE(server_socket, -1);
  ASSERT_EQ(net_state, NET_CONTACTING);
  press(1, kEnter);
  EXPECT_EQ(server_socket, -1);
  EXPECT_EQ(connect_address, nullptr);
  EXPECT_TRUE(console_has("Disconnected"));
  server.serve();
  EXPECT_EQ(server.goodbyes, goodbyes) << "nothing to say goodbye to";
}

TEST_F(OnlineMenus, RequestRestartSaysSoAndClosesTheMenu) {
  connect_and_start();
  console_clear();
  menu_open(MENU_MULTIPLAYER);
  press(2, kEnter);
  EXPECT_TRUE(console_has("Requesting restart"));
  EXPECT_EQ(menu_id, MENU_NONE);
  server.serve();
  EXPECT_TRUE(server.last_of_kind.count(NET_PACKET_RESTART_REQUEST));
}

}  // namespace
