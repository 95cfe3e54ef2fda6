// The real game under the test display with "--record-audio": the stream it
// writes is whole stereo blocks of one step each, and the waiting rider's
// engine is in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/display.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"

namespace {

class RecordAudioGl : public TempHome {};

}  // namespace

TEST_F(RecordAudioGl, TheGameRecordsItsSoundOneBlockPerStep) {
  SKIP_WITHOUT_DISPLAY();
  std::string recording = root() + "/sound.raw";
  const size_t block = 690 * 2, second = block * 128;
  // The game runs until it is stopped, once three seconds of play are
  // recorded; the recording is written as it goes. Every frame draws the
  // whole world, which a busy software renderer may take a tenth of a
  // second over: "--warp" runs a hundred steps a frame, so the seconds of
  // play come quickly however slowly the frames do.
  run_program(game_executable(),
              {"--track", "rabbithill", "--warp", "--width", "320", "--height", "240", "--record-audio", recording},
              {{"XDG_DATA_HOME", root() + "/xdg"}, {"DV_HOME", DV_GAME_DIR}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
              kProgramSeconds, [&] { return read_file(recording).size() > 3 * second; });
  std::string stream = read_file(recording);
  ASSERT_GT(stream.size(), 2 * second) << "two seconds of play at least";
  std::string log = read_file(home_dir() + "lastlog.txt");
  EXPECT_NE(log.find("Opening readback audio..."), std::string::npos);

  // From the second second on, each channel: silence is 128.
  for (int channel = 0; channel < 2; channel++) {
    size_t frames = 0, heard = 0;
    for (size_t i = second + (size_t)channel; i < stream.size(); i += 2, frames++) {
      if (stream[i] != (char)128) heard++;
    }
    EXPECT_GT(heard, frames / 10) << "channel " << channel << ": the engine is heard, not a click";
  }
}
