// The rider info text: "model|body|bike|wheel|head\nnumber\nname", the way
// every client describes its rider to the others.
#include <cstdio>
#include <cstring>

#include "bike/bike_definition.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/string_pool.h"
#include "net/net.h"

void net_format_rider_info(char *buffer, int size) {
  if (!buffer || size <= 0) return;
  const char *texts[7] = {};
  if (net_shell.own_rider_texts) net_shell.own_rider_texts(texts);
  size_t total = 6;
  for (const char *&t : texts) {
    if (!t) t = "";
    total += strlen(t);
  }
  if (total < (size_t)size) {
    snprintf(buffer, (size_t)size, "%s|%s|%s|%s|%s\n%s\n%s", texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
             texts[6]);
  } else {
    snprintf(buffer, (size_t)size, "%s\n%s\n%s", texts[0], texts[5], texts[6]);
  }
}

void net_parse_rider_info(int slot, const char *text) {
  if (slot < 0 || slot >= NET_SLOTS || !text) return;
  NetRider *row = &net_riders[slot];
  char copy[NET_RECV_BYTES];
  snprintf(copy, sizeof copy, "%s", text);

  char *second = strchr(copy, '\n');
  if (second) {
    *second++ = 0;
    char *third = strchr(second, '\n');
    // The number is cut at its own line break first, so a short number never
    // takes the start of the name with it.
    if (third) *third++ = 0;
    char number[4] = {};
    strncpy(number, second, 3);
    row->identity.number = string_intern(number);
    if (third) {
      char *end = strchr(third, '\n');
      if (end) *end = 0;
      row->name = string_intern(third);
    }
  }

  RiderIdentity *id = &row->identity;
  const char **fields[5] = {&id->model, &id->body_texture, &id->bike_texture, &id->wheel_texture, &id->head_texture};
  char *field = copy;
  for (int i = 0; i < 5 && field; i++) {
    char *bar = strchr(field, '|');
    if (bar) *bar++ = 0;
    *fields[i] = string_intern(field);
    field = bar;
  }
}

namespace {

// A texture name from another client counts only as an "@" name that passes
// the name check.
const char *checked_texture(const char *name) {
  return name && name[0] == '@' && fs_name_ok(name + 1) ? name : nullptr;
}

// And it is used only when it also names a file this game has.
const char *known_texture(const char *name) {
  name = checked_texture(name);
  if (!name) return nullptr;
  FileStream *probe = fs_open(name, "rb");
  if (!probe) return nullptr;
  fs_close(probe);
  return name;
}

// The slot's row with every name checked; with say, each texture refused
// gets a console line.
int checked_identity(int slot, RiderIdentity *out, bool say) {
  if (slot < 0 || slot >= NET_SLOTS || !net_riders[slot].identity.model) return 0;
  const RiderIdentity *row = &net_riders[slot].identity;
  out->model = bike_definition_find(row->model) ? row->model : bike_definitions[0]->model_name;
  out->number = row->number;
  const char *const given[4] = {row->body_texture, row->head_texture, row->bike_texture, row->wheel_texture};
  const char **kept[4] = {&out->body_texture, &out->head_texture, &out->bike_texture, &out->wheel_texture};
  for (int i = 0; i < 4; i++) {
    *kept[i] = known_texture(given[i]);
    if (say && !*kept[i] && given[i] && given[i][0]) {
      console_messagef("Refusing texture \"%.900s\" from the server", given[i]);
    }
  }
  return 1;
}

}  // namespace

int net_remote_identity(int slot, RiderIdentity *out) { return checked_identity(slot, out, false); }

int net_own_identity(int slot, RiderIdentity *out) { return checked_identity(slot, out, true); }

int net_chosen_textures(int slot, RiderIdentity *out) {
  if (slot < 0 || slot >= NET_SLOTS || !net_riders[slot].identity.model) return 0;
  const RiderIdentity *row = &net_riders[slot].identity;
  *out = RiderIdentity{};
  out->body_texture = checked_texture(row->body_texture);
  out->head_texture = checked_texture(row->head_texture);
  out->bike_texture = checked_texture(row->bike_texture);
  out->wheel_texture = checked_texture(row->wheel_texture);
  return 1;
}
