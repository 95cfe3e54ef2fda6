#include "platform/vorl_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vorl_time.h"

int verbose = 0;

namespace {

const char kDirective[] = "VORL_LOGFILE=";

int log_fd = -1;
bool log_decided = false;
char last_error_text[1024] = "Unknown";

void open_log(const char *name) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (strncmp(name, ">>", 2) == 0) {
    flags = O_WRONLY | O_CREAT | O_APPEND;
    name += 2;
  } else if (name[0] == '>') {
    name += 1;
  }
  // A FIFO nobody reads would block the open, and the game's start, for
  // ever: without a reader there is no log. Lines then block as on a file.
  log_fd = open(name, flags | O_CLOEXEC | O_NONBLOCK, 0644);
  if (log_fd >= 0) fcntl(log_fd, F_SETFL, fcntl(log_fd, F_GETFL) & ~O_NONBLOCK);
  log_decided = true;
  if (log_fd >= 0) {
    vorl_log("Logfile \"%s\" opened\n", name);
    vorl_log("VORL 0.31\n");
  }
}

// One write per line, so lines from the mixing thread and the main thread
// never interleave inside a line and each line reaches the file at once.
void write_line(const char *format, va_list args) {
  int64_t seconds = 0;
  int32_t micros = 0;
  vorl_time(&seconds, &micros);
  char stack_buffer[2048];
  int prefix = snprintf(stack_buffer, sizeof stack_buffer, "[%d:%02d:%02d.%02d] ", (int)(seconds / 3600),
                        (int)(seconds / 60 % 60), (int)(seconds % 60), (int)(micros / 10000));
  va_list copy;
  va_copy(copy, args);
  int body = vsnprintf(stack_buffer + prefix, sizeof stack_buffer - (size_t)prefix, format, copy);
  va_end(copy);
  if (body < 0) return;
  char *line = stack_buffer;
  size_t length = (size_t)prefix + (size_t)body;
  if (length >= sizeof stack_buffer) {
    line = (char *)malloc(length + 1);
    if (!line) return;
    memcpy(line, stack_buffer, (size_t)prefix);
    vsnprintf(line + prefix, length + 1 - (size_t)prefix, format, args);
  }
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(log_fd, line + done, length - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  if (line != stack_buffer) free(line);
}

}  // namespace

void vorl_log_directive(const char *directive) {
  if (log_decided) return;
  const char *env = getenv("VORL_LOGFILE");
  if (env && env[0]) {
    open_log(env);
  } else if (strncmp(directive, kDirective, sizeof kDirective - 1) == 0) {
    open_log(directive + sizeof kDirective - 1);
  } else {
    log_decided = true;
  }
}

void vorl_log(const char *format, ...) {
  if (!format) {
    if (log_fd >= 0) close(log_fd);
    log_fd = -1;
    log_decided = true;
    return;
  }
  // The directive is never written, nor read as a format.
  if (strncmp(format, kDirective, sizeof kDirective - 1) == 0) {
    vorl_log_directive(format);
    return;
  }
  if (!log_decided) {
    const char *env = getenv("VORL_LOGFILE");
    if (env && env[0]) {
      open_log(env);
    } else {
      log_decided = true;
    }
  }
  if (log_fd < 0) return;
  va_list args;
  va_start(args, format);
  write_line(format, args);
  va_end(args);
}

void vorl_error(const char *text) {
  if (!text) text = "Unknown";
  vorl_log("Error: %s\n", text);
  snprintf(last_error_text, sizeof last_error_text, "%s", text);
}

const char *vorl_last_error(void) { return last_error_text; }

void vorl_log_reset_for_tests(void) {
  if (log_fd >= 0) close(log_fd);
  log_fd = -1;
  log_decided = false;
  snprintf(last_error_text, sizeof last_error_text, "%s", "Unknown");
}
