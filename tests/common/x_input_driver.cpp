#include "tests/common/x_input_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"

// Last: Xlib's macros (None, Bool, Status) break the test library's headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A window can vanish between two requests about it; the default handler
// would end the whole test program for that.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

void pause_ms(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The process that owns a top-level window, or -1 when it does not say.
long window_pid(Display *display, Window window) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char *data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
          Success &&
      data && format == 32 && count == 1) {
    pid = (long)*(unsigned long *)data;
  }
  if (data) XFree(data);
  return pid;
}

bool viewable(Display *display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The game's window among the top-level ones: with no window manager they are
// the root's own children.
Window find_game_window(Display *display, pid_t pid) {
  Window root_return, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; i++) {
    if (window_pid(display, children[i]) == pid && viewable(display, children[i])) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// A keysym name, or a single Latin-1 character, whose keysym is its own code.
KeySym keysym_of(const std::string &key) {
  KeySym sym = XStringToKeysym(key.c_str());
  if (sym == NoSymbol && key.size() == 1) {
    unsigned char c = (unsigned char)key[0];
    if ((c >= 0x20 && c <= 0x7e) || c >= 0xa0) sym = c;
  }
  return sym;
}

}  // namespace

XInputDriver::XInputDriver() {
  XSetErrorHandler(ignore_x_error);
  // A test server that resets when its last client leaves refuses connections
  // for a moment: one case's driver may arrive just then.
  for (int attempt = 0; attempt < 20 && !display_ && getenv("DISPLAY"); attempt++) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) usleep(100 * 1000);
  }
  int event_base, error_base, major, minor;
  if (display_ && !XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XInputDriver::~XInputDriver() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (display_) XCloseDisplay(display_);
}

bool XInputDriver::start_game(const std::string &root, const std::vector<std::string> &args) {
  if (pid_ > 0) return false;
  root_ = root;
  window_ = 0;
  std::string exe = game_executable();
  std::string out_path = root + "/game-stdout.txt", err_path = root + "/game-stderr.txt";
  std::vector<std::string> extra = args;
  std::vector<char *> argv = {exe.data(), (char *)"--nosound"};
  for (auto &a : extra) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    setenv("DV_HOME", DV_GAME_DIR, 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    unsetenv("VORL_LOGFILE");
    unsetenv("VORL_OPTIONS");
    // The game folder, as the game is started by hand.
    if (chdir(DV_GAME_DIR) != 0) _exit(127);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  return true;
}

bool XInputDriver::wait_for_window(int timeout_seconds) {
  if (!display_ || pid_ <= 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // A game that already ended will never show a window; its status stays
    // for wait_for_exit.
    siginfo_t ended = {};
    if (waitid(P_PID, (id_t)pid_, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) return false;
    window_ = find_game_window(display_, pid_);
    if (window_) {
      take_focus();
      return true;
    }
    pause_ms(100);
  }
  return false;
}

void XInputDriver::take_focus() {
  if (!display_ || !window_) return;
  XRaiseWindow(display_, window_);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void XInputDriver::settle() {
  XSync(display_, False);
  pause_ms(50);
}

void XInputDriver::move_pointer(int x, int y) {
  if (!display_ || !window_) return;
  take_focus();
  int screen_x = 0, screen_y = 0;
  Window child;
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &screen_x, &screen_y, &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), screen_x, screen_y, CurrentTime);
  settle();
}

bool XInputDriver::key(const std::string &key, bool down) {
  if (!display_ || !window_) return false;
  KeySym sym = keysym_of(key);
  if (sym == NoSymbol) return false;
  KeyCode code = XKeysymToKeycode(display_, sym);
  if (code == 0) return false;
  // A character found only on the shifted level ("S", "?") needs Shift with it.
  bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym && XkbKeycodeToKeysym(display_, code, 0, 1) == sym;
  KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  take_focus();
  if (shifted && down && shift) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, down, CurrentTime);
  if (shifted && !down && shift) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  settle();
  return true;
}

bool XInputDriver::press_key(const std::string &key) { return this->key(key, true); }

bool XInputDriver::release_key(const std::string &key) { return this->key(key, false); }

bool XInputDriver::tap_key(const std::string &key) { return press_key(key) && release_key(key); }

void XInputDriver::press_button(int button) {
  if (!display_ || !window_) return;
  take_focus();
  XTestFakeButtonEvent(display_, (unsigned)button, True, CurrentTime);
  settle();
}

void XInputDriver::release_button(int button) {
  if (!display_ || !window_) return;
  take_focus();
  XTestFakeButtonEvent(display_, (unsigned)button, False, CurrentTime);
  settle();
}

void XInputDriver::click(int button) {
  press_button(button);
  release_button(button);
}

void XInputDriver::destroy_window() {
  if (!display_ || !window_) return;
  XDestroyWindow(display_, window_);
  window_ = 0;
  settle();
}

void XInputDriver::close_window() {
  if (!display_ || !window_) return;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display_, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window_, False, NoEventMask, &event);
  settle();
}

void XInputDriver::send_signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

int XInputDriver::wait_for_exit(int timeout_seconds) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    pause_ms(100);
  }
  if (ended == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  window_ = 0;
  return ended == 0 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

std::string XInputDriver::output() const { return read_file(root_ + "/game-stdout.txt"); }

std::string XInputDriver::errors() const { return read_file(root_ + "/game-stderr.txt"); }

std::string XInputDriver::log() const { return read_file(root_ + "/xdg/Dorvane/lastlog.txt"); }
