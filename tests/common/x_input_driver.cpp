#include "tests/common/x_input_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"

// Last: Xlib's macros (None, Bool, Status) break the test library's headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/presenttokens.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>
#include <X11/keysym.h>

namespace {

// The frames an input waits for. The game reads the display's events in one
// frame's steps and may take them only in the next frame's; a page an event
// opens ignores every later event of its frame, so the next input must come
// after that frame; and one frame shown just before the input may be
// reported after it.
constexpr int kFramesToTakeInput = 4;

// A test server that resets when its last client leaves refuses connections
// for a moment: one case's driver may arrive just then.
constexpr double kConnectSeconds = 10;

// The line the game's log has once its frame loop reads input.
const char kFrameLoopStarted[] = "] Frame loop started\n";

// A window can vanish between two requests about it; the default handler
// would end the whole test program for that.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

int extension_opcode(Display *display, const char *name) {
  int opcode = 0, event_base = 0, error_base = 0;
  return XQueryExtension(display, name, &opcode, &event_base, &error_base) ? opcode : 0;
}

// A range of the record extension that holds the one number.
template <class Range>
void only(Range *range, int number) {
  range->first = range->last = (decltype(range->first))number;
}

// Every request of the game's connection that puts a picture into its
// window: the core request, the shared-memory one and the presentation of a
// pixmap all name the window in their second word.
void count_picture(XPointer closure, XRecordInterceptData *data) {
  ShownFrames *shown = reinterpret_cast<ShownFrames *>(closure);
  if (data->category == XRecordFromClient && data->data_len >= 2) {
    const unsigned char *request = data->data;
    uint32_t drawable = 0;
    memcpy(&drawable, request + 4, sizeof drawable);
    if (data->client_swapped) drawable = __builtin_bswap32(drawable);
    int major = request[0], minor = request[1];
    bool picture = major == X_PutImage || (shown->shm_opcode && major == shown->shm_opcode && minor == X_ShmPutImage) ||
                   (shown->present_opcode && major == shown->present_opcode && minor == X_PresentPixmap);
    if (picture && drawable == shown->window) shown->frames++;
  }
  XRecordFreeData(data);
}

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
  if (!getenv("DISPLAY")) return;
  wait_until(
      [this] {
        display_ = XOpenDisplay(nullptr);
        return display_ != nullptr;
      },
      kConnectSeconds);
  int event_base, error_base, major, minor;
  if (display_ && (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) ||
                   !XRecordQueryVersion(display_, &major, &minor))) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  if (!display_) return;
  shown_.shm_opcode = extension_opcode(display_, "MIT-SHM");
  shown_.present_opcode = extension_opcode(display_, "Present");
}

XInputDriver::~XInputDriver() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  stop_counting_frames();
  if (display_) XCloseDisplay(display_);
}

bool XInputDriver::start_game(const std::string &root, const std::vector<std::string> &args) {
  if (pid_ > 0) return false;
  stop_counting_frames();
  root_ = root;
  window_ = 0;
  stalled_ = false;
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

bool XInputDriver::game_ended() const {
  // Asked without reaping, so the status stays for wait_for_exit.
  siginfo_t ended = {};
  return pid_ <= 0 || waitid(P_PID, (id_t)pid_, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0;
}

bool XInputDriver::wait_for_window(double seconds) {
  if (!display_ || pid_ <= 0) return false;
  // A game that already ended will never show a window.
  wait_until(
      [this] {
        window_ = game_ended() ? 0 : find_game_window(display_, pid_);
        return window_ != 0 || game_ended();
      },
      seconds);
  if (!window_) return false;
  // Counted from before the loop's first frame: the loading screens before
  // it are frames too.
  start_counting_frames();
  if (!record_context_) return false;
  bool looping = wait_until([this] { return game_ended() || log().find(kFrameLoopStarted) != std::string::npos; },
                            seconds) &&
                 !game_ended();
  if (looping) take_focus();
  return looping;
}

void XInputDriver::start_counting_frames() {
  stop_counting_frames();
  shown_.window = window_;
  shown_.frames = 0;
  record_display_ = XOpenDisplay(nullptr);
  if (!record_display_) return;
  // One range of the core request and the shared-memory one, one of the
  // presentation of a pixmap.
  XRecordRange *ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
  int count = 0;
  if (ranges[0]) {
    only(&ranges[0]->core_requests, X_PutImage);
    if (shown_.shm_opcode) {
      only(&ranges[0]->ext_requests.ext_major, shown_.shm_opcode);
      only(&ranges[0]->ext_requests.ext_minor, X_ShmPutImage);
    }
    count = 1;
  }
  if (ranges[0] && ranges[1] && shown_.present_opcode) {
    only(&ranges[1]->ext_requests.ext_major, shown_.present_opcode);
    only(&ranges[1]->ext_requests.ext_minor, X_PresentPixmap);
    count = 2;
  }
  // Any resource of a client names it: the game's window names the game.
  XRecordClientSpec game = window_;
  record_context_ = count ? XRecordCreateContext(display_, 0, &game, 1, ranges, count) : 0;
  for (XRecordRange *range : ranges) XFree(range);
  XSync(display_, False);
  if (!record_context_ || !XRecordEnableContextAsync(record_display_, record_context_, count_picture,
                                                     reinterpret_cast<XPointer>(&shown_))) {
    stop_counting_frames();
  }
}

void XInputDriver::stop_counting_frames() {
  if (record_context_) {
    XRecordDisableContext(display_, record_context_);
    XRecordFreeContext(display_, record_context_);
    XSync(display_, False);
    record_context_ = 0;
  }
  if (record_display_) XCloseDisplay(record_display_);
  record_display_ = nullptr;
}

long XInputDriver::frames_shown() {
  if (record_display_) XRecordProcessReplies(record_display_);
  return shown_.frames;
}

bool XInputDriver::wait_for_frames(int count, double seconds) {
  if (!record_context_) return false;
  long target = frames_shown() + count;
  wait_until([&] { return frames_shown() >= target || game_ended(); }, seconds);
  return frames_shown() >= target;
}

void XInputDriver::take_focus() {
  if (!display_ || !window_) return;
  XRaiseWindow(display_, window_);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void XInputDriver::settle() {
  XSync(display_, False);
  if (stalled_ || game_ended()) return;
  if (!wait_for_frames(kFramesToTakeInput) && !game_ended()) {
    stalled_ = true;
    ADD_FAILURE() << "the game showed no " << kFramesToTakeInput << " frames within " << kGenerousSeconds
                  << " s of an input";
  }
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
  return true;
}

bool XInputDriver::press_key(const std::string &key) {
  if (!this->key(key, true)) return false;
  settle();
  return true;
}

bool XInputDriver::release_key(const std::string &key) {
  if (!this->key(key, false)) return false;
  settle();
  return true;
}

bool XInputDriver::tap_key(const std::string &key) {
  if (!this->key(key, true) || !this->key(key, false)) return false;
  settle();
  return true;
}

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
  XSync(display_, False);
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
  XSync(display_, False);
}

void XInputDriver::send_signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

int XInputDriver::wait_for_exit(double seconds) {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t ended = 0;
  wait_until([&] { return (ended = waitpid(pid_, &status, WNOHANG)) != 0; }, seconds);
  stop_counting_frames();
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
