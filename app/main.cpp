// The program's entry point: start-up in its fixed order, the frame loop, and
// the shutdown in its fixed order.
#include <GL/gl.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/config_file.h"
#include "app/console_shell.h"
#include "app/forced_end.h"
#include "app/frame_audio.h"
#include "app/frame_loop.h"
#include "app/game_world.h"
#include "app/menu_pages.h"
#include "app/net_shell.h"
#include "app/plain_settings.h"
#include "app/quit_signals.h"
#include "app/scans.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/standard_shapes.h"
#include "app/track_scan.h"
#include "app/video_modes.h"
#include "core/alloc.h"  // main_window, audio_device
#include "core/console.h"
#include "core/fs.h"
#include "core/udp.h"
#include "data_digests.h"
#include "gfx/gl_extensions.h"
#include "gfx/shaders.h"
#include "gfx/span_blend.h"
#include "platform/vorl_audio.h"
#include "platform/vorl_input.h"
#include "platform/vorl_log.h"
#include "platform/vorl_message_box.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "race/rider_slots.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/world.h"
#include "sound/engine_sound.h"
#include "track/track.h"
#include "ui/binding_capture.h"
#include "ui/hud.h"
#include "ui/menu.h"

namespace {

int configured_message_lines() { return message_lines; }

// Loading a track or its lines shows a frame of its own.
void show_loading_screen(const char *message) {
  VorlFrame *frame = main_window ? vorl_begin_frame(main_window) : nullptr;
  if (!frame) return;
  render_set_projection((float)frame->width, (float)frame->height, fov_slider.value);
  render_loading_screen(message);
  vorl_end_frame(main_window);
  // The load that follows draws nothing until it is done.
  vorl_present(main_window);
}

// "--record-audio" mixes into memory, one block per step, for the file it
// names; otherwise the game plays through the system's audio unless
// "--nosound". No device is a normal case: the game runs silent.
void open_audio(MainLoopState *state) {
  if (record_audio_name) {
    state->record_audio_stream = fs_open(record_audio_name, "wb");
    if (!state->record_audio_stream) console_messagef("Can't write the audio recording \"%s\"", record_audio_name);
    audio_device = vorl_audio_open_readback(state->window, AUDIO_RECORD_RATE, state->audio_block_frames);
  } else if (!state->nosound) {
    audio_device = vorl_audio_open(state->window);
  }
}

void shutdown(MainLoopState *state) {
  quit_signals_stage(QUIT_STAGE_SHUTDOWN);
  if (server_socket != -1) net_disconnect();
  session_end();
  game_world_shutdown();
  vorl_axis_close(state->cursor_x_axis);
  vorl_axis_close(state->cursor_y_axis);
  bindings_close_axes();
  if (audio_device) vorl_audio_close(audio_device);
  audio_device = nullptr;
  if (state->record_audio_stream) fs_close(state->record_audio_stream);
  state->record_audio_stream = nullptr;
  vorl_gl_close(state->window);
  main_window = nullptr;
  engine_sound_free_tables();
  config_write_at_end();
  vorl_log(nullptr);
  udp_shutdown();
  vorl_sleep(1, 0);
}

}  // namespace

int main(int argc, char **argv) {
  // First of all: a quit signal in any part of the start-up only asks, and
  // the game goes on to its frame loop and ends from there, its config
  // written; a start-up stuck on its way there is ended after the bound.
  quit_signals_install();
  forced_end_install();
  int answered = command_line_answer_info(argc, argv);
  if (answered >= 0) return answered;

  MainLoopState state;
  main_loop_defaults(&state);
  control_mappings_reset();

  fs_set_expected_base_digest(DV_BASE_ARCHIVE_DIGEST);
  if (!fs_startup()) {
    // Missing data is a failure, and the shell must hear it as one.
    vorl_message_box("Problem starting Dorvane", "Can't find game data\n");
    return 1;
  }

  net_check_standard_shapes();

  for (char *entry : server_name_history) entry[0] = 0;
  console_clear();
  console_set_line_limit_source(configured_message_lines);

  cpu_has_mmx();
  if (!has_mmx) vorl_log("This CPU does not have MMX!\n");

  // Settings: built-in values, then the presets, then the file over them, so
  // a key the file lacks keeps its preset value.
  setting_apply_stability_preset((int)stability_slider.value);
  settings_apply_graphics_preset(GRAPHICS_COMPATIBILITY);
  settings_build_texture_choices();
  config_read();
  settings_compute_derived();

  net_shell_install();
  console_shell_install();
  menu_pages_install(&quit_requested);
  int status = command_line_parse(argc, argv, &state);
  if (status >= 0) return status;

  if (scans_run() == 0) {
    fprintf(stderr, "No tracks found\n");
    return 1;
  }
  track_choose(start_track_name ? start_track_name : configured_track_name);

  // Opening the display waits for the X server's answer, which a server
  // that accepts and never answers does not give.
  quit_signals_stage(QUIT_STAGE_DISPLAY);
  config_build_video_modes();
  int width, height;
  unsigned flags = (unsigned)state.window_flags;
  video_mode_in_use = video_mode_choice.index;
  if (video_mode_window_size(video_mode_in_use, &width, &height)) flags |= 0x200u;
  state.window = vorl_gl_open("Dorvane", width, height, flags, 0, 16, 0, 0);
  if (!state.window) return 1;
  quit_signals_stage(QUIT_STAGE_START_UP);
  main_window = state.window;
  open_audio(&state);

  // Nothing can be drawn before the window is on screen; a window that never
  // gets there (about ten seconds) ends the game the ordinary way.
  int failed_frames = 0;
  while (!vorl_begin_frame(state.window)) {
    if (++failed_frames >= 162) {
      shutdown(&state);
      return 0;
    }
    vorl_sleep(0, 62500);
  }
  gl_probe_extensions();
  vorl_log("GL_VENDOR: %s\n", gl_vendor);
  vorl_log("GL_RENDERER: %s\n", gl_renderer);
  vorl_log("GL_VERSION: %s\n", gl_version);
  vorl_log("GL_EXTENSIONS: %s\n", gl_extensions);
  shaders_supported = gl_has_fragment_shader && gl_texture_units >= 4;
  fbo_supported = gl_has_fbo;
  if (ground_mipmaps_choice.index == 0) ground_mipmaps_enabled = 0;
  shaders_active = use_shader_choice.index == 1 && shaders_supported ? shader_build_programs() : 0;
  terrain_shaders_wanted = render_texture_choice.index == 3 || render_texture_choice.index == 4 ? shaders_active : 0;
  glClear(GL_COLOR_BUFFER_BIT);
  render_init();
  hud_load_textures();
  track_loading_screen_hook = show_loading_screen;
  if (!vorl_end_frame(state.window)) {
    shutdown(&state);
    return 0;
  }

  state.cursor_x_axis = vorl_axis_open(state.window, "cursor-x");
  state.cursor_y_axis = vorl_axis_open(state.window, "cursor-y");
  bindings_resolve(state.window);
  binding_capture_window = state.window;

  game_world_startup();

  // A demo named on the command line chooses the start track; the session
  // opens it again to play it.
  int console_before = console_ring_next;
  if (command_line_demo && !demo_open_playback()) {
    // The title follows, so the reason must reach the player: on the console
    // and, started from a terminal, on standard error too.
    if (isatty(STDERR_FILENO)) {
      for (int i = console_before; i != console_ring_next; i = (i + 1) % CONSOLE_LINES) {
        fprintf(stderr, "%.*s\n", (int)strcspn(console_ring[i], "\n"), console_ring[i]);
      }
    }
  } else if (command_line_demo) {
    track_choose(demo_track_name);
    start_track_name = demo_track_name;
    fs_close(demo_reader);
    demo_reader = nullptr;
  }

  // A named start track or demo starts the first race; otherwise the title
  // view shows until the player starts one.
  if (start_track_name) {
    if (!command_line_demo) race_lineup[0] = LINEUP_AUTOPILOT;
    session_start(race_lineup, command_line_demo != nullptr, 0, 0, 1000, skill_choice.index);
  }
  // Later sessions play the time trial's ghost or the default demo.
  command_line_demo = nullptr;

  // Online play starts at once; otherwise the main menu opens over the
  // first race.
  menu_id = connect_address ? MENU_NONE : MENU_MAIN;

  window_width = xres;
  window_height = yres;
  state.last_time = vorl_time_seconds();
  quit_signals_stage(QUIT_STAGE_FRAME_LOOP);
  frame_loop_run(&state);

  binding_capture_end();
  shutdown(&state);
  // A window destroyed by someone else is a failure, even though the game
  // shut down as it always does.
  return vorl_window_destroyed_from_outside() ? 1 : 0;
}
