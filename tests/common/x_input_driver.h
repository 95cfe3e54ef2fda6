// Drives the real game from outside, as a player at the X display would: it
// starts the game with a private home, finds its window and feeds it key
// presses, pointer moves and button clicks through the XTest extension, so
// they travel the same road as real input, through the game's own event queue.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

typedef struct _XDisplay Display;

class XInputDriver {
 public:
  // Connects to $DISPLAY; connected() says whether that worked.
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

  // Waits until the game's window is on screen and takes keyboard focus for
  // it: with no window manager nothing else would give it one.
  bool wait_for_window(int timeout_seconds = 30);

  // Window coordinates, from its top-left corner.
  void move_pointer(int x, int y);
  // An X keysym name ("Escape", "Return", "F1") or a single character ("s",
  // "S", "."); false when the display has no key for it.
  bool press_key(const std::string &key);
  bool release_key(const std::string &key);
  bool tap_key(const std::string &key);
  // Buttons as X numbers them: 1 left, 2 middle, 3 right.
  void press_button(int button);
  void release_button(int button);
  void click(int button);

  // What the close box does: asks the window to close.
  void close_window();
  // Destroys the game's window from this connection, as another program
  // of the desktop could.
  void destroy_window();
  void send_signal(int signal_number);
  // The exit status, or -1 when the game was ended by a signal or had not
  // ended within the time (it is then killed).
  int wait_for_exit(int timeout_seconds = 30);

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
  // Flushes the event to the server and leaves the game's frame loop time
  // to see it on its own.
  void settle();

  Display *display_ = nullptr;
  unsigned long window_ = 0;
  pid_t pid_ = -1;
  std::string root_;
};
