// The engine sound's set-up, description files, sound tables, synthesis and
// placing, on the readback driver so that no audio device is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "platform/vorl_audio.h"
#include "platform/vorl_mixer.h"
#include "render/camera_state.h"
#include "sound/engine_sound.h"
#include "sound/sound_table.h"
#include "tests/common/temp_home.h"

namespace {

// Runs the engine sound on a readback driver at 44100 Hz inside a temporary home, so results can
// be read straight from the record and the mixer voice. Tests write descriptions, tables and raw
// samples into the data folder, call engine_sound_init on record 0, then synthesise or place it
// and check the profile, voices, ring or console. Only the pipe spread test works on bare
// profiles. The device, camera, console and record are globals shared by the tests, so SetUp
// resets them and TearDown releases them in order.
class EngineSound : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The console ring outlives a test, so an old message could otherwise satisfy console_has.
    console_clear();
    audio_device = vorl_audio_open_readback(nullptr, 44100, 441);
    ASSERT_NE(audio_device, nullptr);
    // The listener test leaves its position, velocity and rotation in this global.
    camera_state = CameraState{};
    sound_ = &engine_sounds[0];
  }
  void TearDown() override {
    // The record goes first, while the device that gave it its voice is still open; the tables go
    // after the record whose profile points at them.
    engine_sound_free(0);
    vorl_audio_close(audio_device);
    audio_device = nullptr;
    engine_sound_free_tables();
    TempHome::TearDown();
  }
  // The name is joined straight on to data_dir(), so it may carry a subfolder, as in
  // folder/model.braap.
  void data(const std::string &name, const std::string &bytes) { write_file(data_dir() + name, bytes); }
  // The voice behind the record: the readback driver's voices are the mixer's.
  const MixerVoice *mixer_voice() const { return reinterpret_cast<const MixerVoice *>(sound_->voice); }
  // Synthesises one sample at a time until the next firing cycle starts.
  void run_to_next_cycle(float rpm, float torque) {
    // Single steps stop the run on the first sample of the new cycle, where gains and positions
    // have just been chosen. The limit only prevents a hang: at the 5 Hz floor a cycle lasts 44100
    // / 5 = 8820 samples, well inside 100000. Reaching it reports nothing here, so the caller's
    // checks must notice.
    int32_t before = sound_->cycle_count;
    for (int i = 0; i < 100000 && sound_->cycle_count == before; i++) engine_sound_synthesise(sound_, rpm, torque, 1);
  }
  bool console_has(const std::string &text) const {
    for (const auto &line : console_ring) {
      if (std::string(line).find(text) != std::string::npos) return true;
    }
    return false;
  }

  EngineSoundRecord *sound_ = nullptr;
};

// Little-endian 16-bit samples.
std::string raw(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    // Masking also handles negative values: -1000 is 0xFC18 in 16 bits and gives the bytes 18 FC.
    bytes += (char)(v & 0xFF);
    bytes += (char)((v >> 8) & 0xFF);
  }
  return bytes;
}

// A tap is stored as what to add to the write position, modulo the 32768-sample ring, to land on
// the delayed sample: a delay of 309 is kept as 32459.
int delay_of(const EngineSoundProfile &p, int tap) { return 32768 - p.tap_offset[tap]; }

}  // namespace

// The delays fit a trip down the pipe and back at the 1140.63 ft/s of the listener test: 2 x 4 /
// 1140.63 x 44100 = 309.3, cut to 309, and half the length gives 154. The gain is shared equally
// among the taps in use.
TEST_F(EngineSound, PipeTapsSpreadDownThePipe) {
  struct Case {
    float length, spread, gain;
    int first, last;
    int tap, delay;  // one tap's delay, in samples
    float tap_gain;
    int first_set, last_set;
  } cases[] = {
      // The length alone: every tap, the longest first.
      {4, 0.9182072f, -0.85f, 0, 15, 0, 309, -0.85f / 16, 0, 15},
      {4, 0.9182072f, -0.85f, 0, 15, 15, 238, -0.85f / 16, 0, 15},
      // One tap: the whole length, the whole gain.
      {4, 1, -0.5f, 3, 3, 3, 309, -0.5f, 3, 3},
      // The last below the first is raised to it.
      {2, 1, 0.5f, 10, 2, 10, 154, 0.5f, 10, 10},
      // Out of range taps are clamped into 0 .. 15.
      {2, 1, 0.5f, -4, 40, 0, 154, 0.5f / 16, 0, 15},
  };
  for (const Case &c : cases) {
    EngineSoundProfile p = {};
    // 7 and 9 mark untouched taps. An offset of 7 would mean a delay of 32761, which no case
    // produces, so a changed offset shows that the tap was set.
    for (int j = 0; j < ENGINE_PIPE_TAPS; j++) p.tap_offset[j] = 7, p.tap_gain[j] = 9;
    engine_sound_set_pipe(&p, c.length, c.spread, c.gain, c.first, c.last);
    EXPECT_EQ(delay_of(p, c.tap), c.delay) << "length " << c.length << " tap " << c.tap;
    EXPECT_FLOAT_EQ(p.tap_gain[c.tap], c.tap_gain);
    for (int j = 0; j < ENGINE_PIPE_TAPS; j++) {
      bool set = j >= c.first_set && j <= c.last_set;
      EXPECT_EQ(p.tap_offset[j] != 7, set) << "tap " << j << " of " << c.first << ".." << c.last;
    }
  }
  EngineSoundProfile p = {};
  // A length this large must be limited before it becomes an integer. The longest delay, 32768,
  // gives offset 0, the slot about to be overwritten and so the oldest sample in the ring.
  engine_sound_set_pipe(&p, 1e30f, 1, 1, 0, 0);
  EXPECT_EQ(delay_of(p, 0), 32768) << "no delay reaches past the ring";
}

TEST_F(EngineSound, ADescriptionFileSetsTheProfile) {
  // The bias list ends at the first word that is no number, so 40 is not read. Unknown items are
  // skipped without stopping the lines after them.
  data("testbike.braap",
       "# a test bike\n"
       "pipe 4 1 -0.5 3 3   # one tap\n"
       "minrpm 1500\n"
       "minrpm 1200\n"
       "lowtorque -1\n"
       "hightorque 7\n"
       "  bias 10 -20 30 x 40\n"
       "scale\n"
       "pipeline 9\n"
       "something else\n"
       "minrpm nan\n");
  engine_sound_init(sound_, nullptr, "@testbike.png");
  const EngineSoundProfile &p = sound_->profile;
  EXPECT_FLOAT_EQ(p.min_rpm, 1200) << "later items win; a non-number is refused";
  EXPECT_FLOAT_EQ(p.low_torque, -1);
  EXPECT_FLOAT_EQ(p.high_torque, 7);
  ASSERT_EQ(p.bias_count, 3);
  EXPECT_FLOAT_EQ(p.bias[2], 30);
  EXPECT_EQ(p.scale_count, 1) << "an empty scale is restored";
  EXPECT_FLOAT_EQ(p.scale[0], 1);
  EXPECT_EQ(delay_of(p, 3), 309);
  EXPECT_FLOAT_EQ(p.tap_gain[3], -0.5f);
  // The description's pipe starts silent.
  for (int j : {0, 2, 4, 15}) EXPECT_FLOAT_EQ(p.tap_gain[j], 0) << "tap " << j;
  EXPECT_FLOAT_EQ(p.cycles_per_rev, 0.5f) << "no bike: the four-stroke";
  EXPECT_NE(sound_->voice, nullptr);
  // 11025 samples are a quarter of a second at 44100 Hz: the write position starts that far in,
  // before anything is synthesised.
  EXPECT_EQ(sound_->write_index, 11025u);
}

// The name loses its last "-" part at each failed try: model-red-2, model-red, then model. The
// first file found wins, and 1000 in a case means that none was read and the built-in value
// stands.
TEST_F(EngineSound, TheDescriptionIsSoughtByTheTextureNameFromTheEnd) {
  struct File {
    const char *name;
    int min_rpm;  // tells which file was read
  };
  struct Case {
    const char *texture;
    std::vector<File> files;
    float min_rpm;
  } cases[] = {
      {"@folder/model-red-2.png", {{"folder/model-red-2.braap", 1}, {"folder/model.braap", 3}}, 1},
      {"@folder/model-red-2.png", {{"folder/model-red.braap", 2}, {"folder/model.braap", 3}}, 2},
      {"@folder/model-red-2.png", {{"folder/model.braap", 3}}, 3},
      // A "-" before the last "/" is no part of the name: no bike, no default.
      {"@fold-er/model.png", {{"fold.braap", 1}}, 1000},
      // Without an extension the class default is taken at once.
      {"@folder/model", {{"folder/model.braap", 3}}, 1000},
  };
  for (const Case &c : cases) {
    // The qualified calls renew only the home folder, so no earlier case's file can be found while
    // the audio device stays open.
    TempHome::TearDown();
    TempHome::SetUp();
    for (const File &f : c.files) data(f.name, "minrpm " + std::to_string(f.min_rpm) + "\n");
    engine_sound_init(sound_, nullptr, c.texture);
    EXPECT_FLOAT_EQ(sound_->profile.min_rpm, c.min_rpm) << c.texture;
  }
}

TEST_F(EngineSound, TheBuiltInFourStrokeBlendsByLoad) {
  engine_sound_init(sound_, nullptr, nullptr);
  // Load 0.25 of the way from -2.5 to 2.5; the one row gives wr = 1.
  run_to_next_cycle(3000, -1.25f);
  // Voices 1 and 3 belong to the upper row, at the lower and higher load columns. With wr = 1 they
  // take 1 - 0.25 and 0.25, and the lower row's voices 0 and 2 fall silent.
  const float gains[4] = {0, 0.75f, 0, 0.25f};
  for (int v = 0; v < 4; v++) EXPECT_FLOAT_EQ(sound_->voices[v].gain, gains[v]) << "voice " << v;
  // A four-stroke fires a cycle every two turns: 3000 x 0.5 / 60 = 25 Hz. For a cell of 1024
  // samples per cycle that makes a step of 0.58 samples, held as 594.
  EXPECT_FLOAT_EQ(sound_->cycle_frequency, 3000 * 0.5f / 60);
  // A step of spc x frequency / 44100 in 10-bit fixed point.
  EXPECT_EQ(sound_->voices[1].step, (int32_t)(1024.0f * 25.0f / 44100 * 1024));
}

// One floor is the profile's min_rpm, the other 5 Hz whatever the profile says: 540 rpm would give
// 4.5 Hz and is raised. Scale multiplies the speed, 600 x 2 giving 10 Hz, and bias adds to it, so
// 1200 at standstill also gives 10 Hz.
TEST_F(EngineSound, TheCycleFrequencyHasTwoFloors) {
  struct Case {
    const char *braap;
    float rpm, frequency;
  } cases[] = {
      {nullptr, 0, 1000 * 0.5f / 60},  // min_rpm 1000 on a four-stroke: 8.33 Hz
      {"minrpm 0\n", 0, 5},           {"minrpm 0\n", 540, 5},           {"minrpm 0\nscale 2\n", 600, 10},
      {"minrpm 0\nbias 600\n", 0, 5}, {"minrpm 0\nbias 1200\n", 0, 10},
  };
  for (const Case &c : cases) {
    // Descriptions are read again at every init, unlike sound tables, so rewriting the same file
    // is enough.
    if (c.braap) data("floor.braap", c.braap);
    engine_sound_init(sound_, nullptr, c.braap ? "@floor.png" : nullptr);
    run_to_next_cycle(c.rpm, 0);
    run_to_next_cycle(c.rpm, 0);
    EXPECT_NEAR(sound_->cycle_frequency, c.frequency, 1e-4) << (c.braap ? c.braap : "built in") << " rpm " << c.rpm;
  }
}

TEST_F(EngineSound, ATablePicksItsRowsAndColumnsByRpmAndLoad) {
  data("a.raw", raw({1000, 2000, 3000, 4000}));
  data("b.raw", raw({-1000, -2000, -3000, -4000, 5, 6}));
  // The header gives rows and columns, then come the row keys in rpm and the column keys in load.
  // Each cell is a remap list closed by -1, a cycle count and a file name, whose leading "@" is
  // dropped. At 4000 rpm, halfway from 2000 to 6000, both rows weigh 0.5.
  data("one_column.soundtable", "SOUNDTABLE 2 1\n2000 6000\n0.5\n-1 1 a.raw\n-1 2 @b.raw\n");
  data("col.braap", "soundtable   one_column.soundtable  \nminrpm 500\n");
  struct Case {
    float rpm;
    float gains[4];
    int cell_count;  // samples of voice 3's cell
  } cases[] = {
      {4000, {0, 0, 0.5f, 0.5f}, 6},  // one column: wl = 1
      {1000, {0, 0, 0, 1}, 4},        // below the first key: row 0 twice
      {9000, {0, 0, 0, 1}, 6},        // above the last: the last row twice
  };
  for (const Case &c : cases) {
    engine_sound_init(sound_, nullptr, "@col.png");
    ASSERT_NE(sound_->profile.table, nullptr);
    ASSERT_EQ(sound_->profile.table->rows, 2);
    run_to_next_cycle(c.rpm, 0);
    for (int v = 0; v < 4; v++)
      EXPECT_FLOAT_EQ(sound_->voices[v].gain, c.gains[v]) << "rpm " << c.rpm << " voice " << v;
    EXPECT_EQ(sound_->voices[3].count, c.cell_count) << "rpm " << c.rpm;
  }
  const SoundTable *table = sound_->profile.table;
  EXPECT_FLOAT_EQ(table->cells[0].samples[0], 1000.0f / 32768);
  EXPECT_FLOAT_EQ(table->cells[1].samples[3], -4000.0f / 32768);
  // With the file gone a fresh read could only fail, so getting the same pointer shows that the
  // loaded table was reused.
  std::remove((data_dir() + "one_column.soundtable").c_str());
  engine_sound_init(sound_, nullptr, "@col.png");
  EXPECT_EQ(sound_->profile.table, table) << "a table is read once per run";
}

TEST_F(EngineSound, RemapListsChooseTheRecordedCycle) {
  // Three cycles of 100 samples; the list plays cycle 0, then 2, in turn.
  std::string samples;
  for (int i = 0; i < 300; i++) samples += raw({i});
  data("c.raw", samples);
  // The cycle count 3.9 is cut to 3, so the 300 samples make cycles starting at 0, 100 and 200.
  data("remap.soundtable", "SOUNDTABLE 1 1 0 0   3 5 -1   3.9 c.raw\n");
  data("remap.braap", "soundtable remap.soundtable\n");
  engine_sound_init(sound_, nullptr, "@remap.png");
  ASSERT_EQ(sound_->profile.table->cells[0].cycles, 3);
  ASSERT_EQ(sound_->profile.table->cells[0].remap_count, 2);
  EXPECT_EQ(sound_->profile.table->cells[0].remap[0], 0u) << "3 modulo 3";
  EXPECT_EQ(sound_->profile.table->cells[0].remap[1], 2u) << "5 modulo 3";
  // The cycle count modulo the list length picks the entry: count 1 takes remap[1] = 2, which
  // starts at sample 200, and count 2 takes remap[0] = 0.
  const uint32_t first_sample[3] = {200, 0, 200};  // cycle counts 1, 2, 3
  for (uint32_t expected : first_sample) {
    run_to_next_cycle(3000, 0);
    // The position has 10 fraction bits. One step here is about 58 of 1024, so the shift still
    // gives the cycle's first sample.
    EXPECT_EQ(sound_->voices[3].position >> 10, expected) << "cycle " << sound_->cycle_count;
  }
}

// The pair in a message is the cell's row and column. A single bad cell refuses the whole table,
// even after a good one has loaded, as the (0, 1) case shows. A count of 0.5 leaves no whole
// cycle, and one byte is not a whole sample.
TEST_F(EngineSound, ABadTableIsRefusedAndTheProfileKeepsItsOwn) {
  struct Case {
    const char *table;  // text of "t.soundtable", or NULL for none
    const char *message;
  } cases[] = {
      {nullptr, "Error reading 't.soundtable'"},
      {"SOUNDTABLE 1\n", "Error reading 't.soundtable'"},
      {"SOUNDTABLE 0 3\n", "Error reading 't.soundtable'"},
      {"SOUNDTABLE 1 1 0 0 4 x -1 1 good.raw", "(0, 0) Bad remap entry"},
      {"SOUNDTABLE 1 1 0 0 -1 1 missing.raw", "(0, 0) Error reading 'missing.raw'"},
      {"SOUNDTABLE 1 2 0 0 1 -1 1 good.raw -1 1 empty.raw", "(0, 1) Error reading 'empty.raw'"},
      {"SOUNDTABLE 1 1 0 0 -1 1 odd.raw", "(0, 0) Error reading 'odd.raw'"},
      {"SOUNDTABLE 1 1 0 0 -1 0.5 good.raw", "(0, 0) Error reading 'good.raw'"},
      {"SOUNDTABLE 1 1 0 0 -1 1 ../good.raw", "(0, 0) Error reading '../good.raw'"},
      {"SOUNDTABLE 1 1 nan 0 -1 1 good.raw", "Error reading 't.soundtable'"},
      {"SOUNDTABLE 1 1 0 0 -1", "(0, 0) Error reading ''"},
  };
  for (const Case &c : cases) {
    TempHome::TearDown();
    TempHome::SetUp();
    // Each case must produce its own messages, including one for a table name refused in the case
    // before.
    console_clear();
    data("good.raw", raw({1, 2, 3}));
    data("odd.raw", std::string(1, '\x01'));
    data("empty.raw", "");
    if (c.table) data("t.soundtable", c.table);
    data("bad.braap", "soundtable t.soundtable\n");
    engine_sound_init(sound_, nullptr, "@bad.png");
    EXPECT_TRUE(console_has(c.message)) << (c.table ? c.table : "no file");
    EXPECT_TRUE(console_has("Error reading 't.soundtable'")) << (c.table ? c.table : "no file");
    ASSERT_NE(sound_->profile.table, nullptr);
    EXPECT_STREQ(sound_->profile.table->path, "default_four_stroke") << (c.table ? c.table : "no file");
  }
}

TEST_F(EngineSound, PipeTapsEchoTheOutputTheirDelayAgo) {
  engine_sound_init(sound_, nullptr, nullptr);
  EngineSoundProfile &p = sound_->profile;
  // The built-in profile's own taps would add to the echo, so all are silenced before one is set.
  for (int j = 0; j < ENGINE_PIPE_TAPS; j++) p.tap_gain[j] = 0;
  engine_sound_set_pipe(&p, 4, 1, 0.5f, 0, 0);  // 309 samples
  uint32_t w = sound_->write_index;
  // A lone impulse exactly one delay back: the first new sample reads it and gives 1 x 0.5, while
  // the second reads the empty slot after it.
  sound_->ring[(w - 309) & 32767] = 1;
  engine_sound_synthesise(sound_, 3000, 0, 2);
  EXPECT_FLOAT_EQ(sound_->ring[w], 0.5f);
  EXPECT_FLOAT_EQ(sound_->ring[(w + 1) & 32767], 0);
  // Written into the voice as round(127 s + 127), ties to even.
  EXPECT_EQ(mixer_voice()->samples->samples[w], 190);
  // Silence is stored as 127, not 0. The 0.5 before it came to 190.5 and went to the even 190.
  EXPECT_EQ(mixer_voice()->samples->samples[w + 1], 127);
  EXPECT_EQ(sound_->write_index, w + 2);
}

// The volumes fit 32767 x 48 / (47 + distance), cut to an integer and never above full: 10 ft
// gives 27593 and 49 ft gives 16383. At or beyond the speed of sound the Doppler quotient breaks
// down, so the rate is held at 44100 / 8 for a closing source and at 100 for a fleeing listener.
TEST_F(EngineSound, TheListenerSetsRateVolumeAndPan) {
  const float c = 1140.63f;
  struct Case {
    const char *what;
    float listener[3], listener_velocity[3], source_velocity[3];
    float volume_factor;
    int rate, volume, pan;
  } cases[] = {
      {"at the bike", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, 32767, 0},
      {"49 ft off, the bike on the view's left", {49, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 44100, 16383, -32767},
      {"straight behind the view", {0, 0, -49}, {0, 0, 0}, {0, 0, 0}, 1, 44100, 16383, 0},
      {"closing at 100 ft/s", {10, 0, 0}, {0, 0, 0}, {100, 0, 0}, 1, (int)(44100 / (1 - 100 / c)), 27593, -32767},
      {"closing faster than sound", {10, 0, 0}, {0, 0, 0}, {2000, 0, 0}, 1, 5512, 27593, -32767},
      {"listener leaving faster than sound", {10, 0, 0}, {2000, 0, 0}, {0, 0, 0}, 1, 100, 27593, -32767},
      {"demo rider without frames", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 44100, 0, 0},
  };
  engine_sound_init(sound_, nullptr, nullptr);
  // The view's right is +x, up +y, back +z.
  camera_state.rotation[0][0] = camera_state.rotation[1][1] = camera_state.rotation[2][2] = 1;
  for (const Case &k : cases) {
    memcpy(camera_state.position, k.listener, sizeof k.listener);
    memcpy(camera_state.velocity, k.listener_velocity, sizeof k.listener_velocity);
    // A factor of 0 silences the voice but leaves its rate and pan as they would be.
    sound_->volume_factor = k.volume_factor;
    const float at[3] = {0, 0, 0};
    engine_sound_place(sound_, at, k.source_velocity, 1.0f);
    // The rate may differ by one because the expected Doppler value is cut to an integer.
    EXPECT_NEAR(mixer_voice()->play_rate, k.rate, 1) << k.what;
    EXPECT_EQ(mixer_voice()->volume, k.volume) << k.what;
    EXPECT_EQ(mixer_voice()->pan, k.pan) << k.what;
  }
}
