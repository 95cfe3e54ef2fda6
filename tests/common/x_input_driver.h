// Drives the real game from outside, as a player at the X display would: it
// starts the game with a private home, finds its window and feeds it key
// presses, pointer moves and button clicks through the XTest extension, so
// they travel the same road as real input, through the game's own event queue.
//
// Each input waits until the game has shown the frames that take it in, which
// it counts from the pictures the game hands the X server (through the
// server's RECORD extension): a busy machine only makes the test slower.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/common/wait_until.h"

typedef struct _XDisplay Display;

// What the driver counts the game's frames by: the pictures its connection
// puts into its window.
struct ShownFrames {
  unsigned long window = 0;
  int shm_opcode = 0, present_opcode = 0;  // 0: the server lacks the extension
  long frames = 0;
};

class XInputDriver {
 public:
  // Connects to $DISPLAY; connected() says whether that worked and the
  // server has the extensions the driver needs.
  XInputDriver();
  // Kills a game still running and drops the connection.
  ~XInputDriver();
  XInputDriver(const XInputDriver &) = delete;
  XInputDriver &operator=(const XInputDriver &) = delete;

  bool connected() const { return display_ != nullptr; }

  // Starts this build's game with "--nosound" and the extra arguments, with
  // HOME and XDG_DATA_HOME inside root (the game's home is then
  // root + "/xdg/Dorvane/"), the build's data set and software GL; its stdout
  // and stderr go to files in root.
  bool start_game(const std::string &root, const std::vector<std::string> &args = {});
  pid_t game_pid() const { return pid_; }

  // Waits until the game's window is on screen and its frame loop runs (the
  // log says so), and takes keyboard focus for the window: with no window
  // manager nothing else would give it one.
  bool wait_for_window(double seconds = kGenerousSeconds);

  // The frames the game has shown since its window was found.
  long frames_shown();
  // Waits until the game has shown that many more frames; false when it
  // ended or showed none for the whole deadline.
  bool wait_for_frames(int count, double seconds = kGenerousSeconds);

  // The inputs below return once the game has taken them in and shown what
  // they do.
  // Window coordinates, from its top-left corner.
  void move_pointer(int x, int y);
  // An X keysym name ("Escape", "Return", "F1") or a single character ("s",
  // "S", "."); false when the display has no key for it.
  bool press_key(const std::string &key);
  bool release_key(const std::string &key);
  // A press and its release, waited for together.
  bool tap_key(const std::string &key);
  // Buttons as X numbers them: 1 left, 2 middle, 3 right.
  void press_button(int button);
  void release_button(int button);
  void click(int button);

  // What the close box does: asks the window to close. It and the two below
  // return at once: the game then ends, which wait_for_exit waits for.
  void close_window();
  // Destroys the game's window from this connection, as another program
  // of the desktop could.
  void destroy_window();
  void send_signal(int signal_number);
  // The exit status, or -1 when the game was ended by a signal or had not
  // ended within the time (it is then killed).
  int wait_for_exit(double seconds = kGenerousSeconds);

  // What the game printed so far.
  std::string output() const;
  std::string errors() const;
  // The game's own log in its home, or "" before it has one.
  std::string log() const;

 private:
  bool key(const std::string &key, bool down);
  // Brings the game's window to the front with the keyboard focus, so the
  // next event is its own whatever else happened on the display.
  void take_focus();
  // Flushes the event to the server and waits for the frames that take it in.
  void settle();
  bool game_ended() const;

  // Counting the frames, whichever of the three ways the game's GL driver
  // swaps with.
  void start_counting_frames();
  void stop_counting_frames();

  Display *display_ = nullptr;
  unsigned long window_ = 0;
  pid_t pid_ = -1;
  std::string root_;

  ShownFrames shown_;
  // The server hands recorded requests to a connection of their own.
  Display *record_display_ = nullptr;
  unsigned long record_context_ = 0;
  // Once the game showed nothing for a whole deadline, the inputs after it
  // no longer wait: the test has failed already.
  bool stalled_ = false;
};
