// The real game under the test display, stopped from outside: SIGTERM and
// SIGINT end it through the ordinary shutdown, which writes the config, and
// so does a window destroyed by another program, which ends it with status 1.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/common/temp_home.h"
#include "tests/common/x_input_driver.h"

using QuitSignalGl = TempHome;

TEST_F(QuitSignalGl, TermAndInterruptWriteTheConfig) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    XInputDriver driver;
    if (!driver.connected()) GTEST_SKIP() << "no display with the X test extension";
    std::remove((home_dir() + "config").c_str());
    ASSERT_TRUE(driver.start_game(root())) << signal_number;
    ASSERT_TRUE(driver.wait_for_window()) << signal_number << driver.log();
    // The frame loop under way, not only the window.
    sleep(1);
    driver.send_signal(signal_number);
    EXPECT_EQ(driver.wait_for_exit(), 0) << signal_number << driver.errors();
    EXPECT_NE(read_file(home_dir() + "config").find("fov="), std::string::npos) << signal_number;
  }
}

TEST_F(QuitSignalGl, AWindowDestroyedFromOutsideShutsDownAndFails) {
  XInputDriver driver;
  if (!driver.connected()) GTEST_SKIP() << "no display with the X test extension";
  ASSERT_TRUE(driver.start_game(root()));
  ASSERT_TRUE(driver.wait_for_window()) << driver.log();
  sleep(1);
  driver.destroy_window();
  EXPECT_EQ(driver.wait_for_exit(), 1) << driver.errors();
  EXPECT_NE(read_file(home_dir() + "config").find("fov="), std::string::npos);
  std::string log = driver.log();
  size_t lost = log.find("] Unexpected destroy message!\n");
  ASSERT_NE(lost, std::string::npos) << log;
  EXPECT_NE(log.find("] Window shutdown complete\n", lost), std::string::npos) << log;
}
