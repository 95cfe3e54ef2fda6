#include <cstring>

#include "core/console.h"
#include "core/game_clock.h"
#include "net/reliable.h"
#include "ui/console.h"

namespace {

constexpr double CHAT_FLOOD_SECONDS = 2.0;

}  // namespace

// Refused lines stay in the input; an offline line is used up, so it
// counts against the flood rule like one sent.
int console_chat(const char *line) {
  if (!(game_clock > chat_last_time + CHAT_FLOOD_SECONDS)) {
    console_message("No one likes a spammer");
    return 0;
  }
  chat_last_time = game_clock;
  net_send_reliable(SUBTYPE_CHAT, line, (int)strnlen(line, RELIABLE_PAYLOAD_MAX));
  return 1;
}
