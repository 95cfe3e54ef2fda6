/*
 * Delivers messages complete and in order over datagrams that may be lost, repeated or reordered.
 * net_send_reliable queues a message, net_reliable_send_step sends the head of the queue every
 * half second, and the matching acknowledgment in net_reliable_receive removes it, so one message
 * is in flight at a time. In the other direction net_recv_seq is the next number to run; early
 * messages wait in net_hold_queue until the gap before them is filled. File sending uses the same
 * queue, one piece at a time. net_reliable_reset empties everything, as both sequences start at 0
 * for each connection.
 */
#include "net/reliable.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/rider_record.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/game_clock.h"
#include "net/net.h"
#include "net/packet.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "race/rider_slots.h"

// The send queue is first in, first out; the hold queue is sorted by seq without duplicates. Both
// own their messages.
ReliableMessage *net_send_queue = nullptr;
ReliableMessage *net_hold_queue = nullptr;
uint32_t net_send_seq = 0;
uint32_t net_recv_seq = 0;
int net_no_arcade = 0;

FileStream *send_file_stream = nullptr;
int send_file_ready = 0;
double send_file_next_time = 0;
char send_file_name_command[1024];

namespace {

// Positions further along the endless gate sequence than any race can run
// would only make a rider's stamp list grow without end.
constexpr uint32_t GATE_POSITION_MAX = 65536;

void free_list(ReliableMessage **list) {
  while (*list) {
    ReliableMessage *next = (*list)->next;
    free(*list);
    *list = next;
  }
}

// The outgoing acknowledgment has slot and connection id before the number, which therefore sits
// at 9. In the server's acknowledgments it sits at 1.
void send_ack(uint32_t seq) {
  uint8_t p[13];
  p[0] = NET_PACKET_RELIABLE_ACK;
  packet_put_u32(p + 1, (uint32_t)net_slot);
  packet_put_u32(p + 5, net_connection_id);
  packet_put_u32(p + 9, seq);
  net_send_packet(p, sizeof p);
}

void handle_gate_times(const uint8_t *payload, int length) {
  if (length < 8) {
    console_message("Gate times too short");
    return;
  }
  // The reliable channel outlives a restart, so gate times of the previous race can still arrive
  // and must not touch the new one.
  if (packet_u32(payload) != net_session_id) return;
  uint32_t count = packet_u32(payload + 4);
  // Entries of 12 bytes (slot, position, step) follow an 8-byte head. A payload of 44 bytes has
  // room for (44 - 8) / 12 = 3, and a larger count is cut to that.
  size_t fits = (size_t)(length - 8) / 12;
  if (count > fits) {
    console_messagef("Gate times cut short (%u entries, room for %d)", count, (int)fits);
    count = (uint32_t)fits;
  }
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t *e = payload + 8 + 12 * (size_t)i;
    uint32_t slot = packet_u32(e);
    uint32_t position = packet_u32(e + 4);
    int step = (int)packet_u32(e + 8);
    // The own slot is skipped so that the server's copy never replaces the gate times kept here.
    if (slot >= MAX_RIDERS || (int)slot == net_slot || !riders[slot]) continue;
    if (position >= GATE_POSITION_MAX) {
      console_messagef("Gate position out of range (%u)", position);
      continue;
    }
    bike_set_gate_step(riders[slot], (int)position, step);
    // The reported gate becomes the rider's last one: position 4 leaves five gates, the reverse of
    // the n - 1 in report_gates.
    bike_truncate_gates(riders[slot], (int)position + 1);
  }
  // Once after the whole batch, so the results are not worked out on half of it.
  race_update_results();
}

// A command name matches only whole: "senddenied" may have blanks before it
// and must have a blank or the end after it.
int is_send_denied(const char *text) {
  while (isspace((unsigned char)*text)) text++;
  static const char word[] = "senddenied";
  if (strncmp(text, word, sizeof word - 1) != 0) return 0;
  char after = text[sizeof word - 1];
  return after == 0 || isspace((unsigned char)after);
}

void close_send_file(void) {
  if (send_file_stream) fs_close(send_file_stream);
  send_file_stream = nullptr;
  send_file_name_command[0] = 0;
}

void handle_command(const char *text) {
  float value;
  if (strcmp(text, "no_arcade") == 0) {
    net_no_arcade = 1;
    if (net_shell.arcade_physics_wanted && net_shell.arcade_physics_wanted())
      console_message("Arcade physics disabled");
    // Riders already on the track are switched at once; net_no_arcade keeps the ban on record
    // until the reset.
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      if (rider_kinds[slot] == RIDER_LOCAL && riders[slot]) bike_set_arcade_physics(riders[slot], 0);
    }
  } else if (sscanf(text, "off_course_bias %f", &value) == 1) {
    // %f also accepts "inf" and "nan", which would spoil every calculation using the value.
    if (std::isfinite(value)) off_course_bias = value;
  } else if (sscanf(text, "off_course_scale %f", &value) == 1) {
    if (std::isfinite(value)) off_course_scale = value;
  } else if (strcmp(text, "sendready") == 0) {
    send_file_ready = 1;
  } else if (is_send_denied(text)) {
    console_message("Send file denied");
    send_file_ready = 0;
    close_send_file();
  }
}

// packet is a whole reliable-message datagram with a zero after its last byte.
void handle_message(const uint8_t *packet, int length) {
  // Messages from the server have the number at 1, the subtype at 5 and the payload at 6.
  // handle_packet refuses anything under 6 bytes, so n is not negative.
  int subtype = packet[5];
  const uint8_t *payload = packet + 6;
  int n = length - 6;
  const char *text = reinterpret_cast<const char *>(payload);
  switch (subtype) {
    case SUBTYPE_CHAT: console_messagef("%s", text); break;
    case SUBTYPE_GATES: handle_gate_times(payload, n); break;
    case SUBTYPE_COMMAND: handle_command(text); break;
    default: break;
  }
}

// Holds a message that came early, in seq order, once. 0 when it cannot be
// held: too long to keep, or too far ahead for the bounded queue. It is then
// left unacknowledged and the server sends it again.
int hold(uint32_t seq, const uint8_t *packet, int length) {
  // The caller has found seq above net_recv_seq, so the difference cannot wrap. The length limit
  // keeps one byte free, which the memset below leaves as the closing zero that handle_message
  // needs.
  if (length > RELIABLE_PACKET_BYTES - 1 || seq - net_recv_seq >= RELIABLE_HOLD_MAX) return 0;
  ReliableMessage **at = &net_hold_queue;
  while (*at && (*at)->seq < seq) at = &(*at)->next;
  // Already held counts as success, so it is acknowledged again in case the first acknowledgment
  // was lost.
  if (*at && (*at)->seq == seq) return 1;
  ReliableMessage *m = static_cast<ReliableMessage *>(xmalloc(sizeof(ReliableMessage)));
  memset(m, 0, sizeof *m);
  m->seq = seq;
  m->packet_length = length;
  memcpy(m->packet, packet, (size_t)length);
  m->next = *at;
  *at = m;
  return 1;
}

void receive_message(const uint8_t *packet, int length) {
  uint32_t u = packet_u32(packet + 1);
  if (u > net_recv_seq) {
    if (hold(u, packet, length)) send_ack(u);
    return;
  }
  // An old message is acknowledged again but not run again: the server repeats it because our
  // answer got lost.
  send_ack(u);
  if (u < net_recv_seq) return;
  net_recv_seq++;
  handle_message(packet, length);
  // Runs the held messages that have become due. Expecting 5 with 6, 7 and 9 held, the arrival of
  // 5 runs 5, 6 and 7, and 9 waits for 8.
  while (net_hold_queue && net_hold_queue->seq <= net_recv_seq) {
    ReliableMessage *m = net_hold_queue;
    net_hold_queue = m->next;
    if (m->seq == net_recv_seq) {
      net_recv_seq++;
      handle_message(m->packet, m->packet_length);
    }
    free(m);
  }
}

// Queues at most one piece every quarter second, and none before the server's "sendready".
void file_sending_step(void) {
  if (send_file_ready != 1 || game_clock < send_file_next_time || !send_file_stream) return;
  send_file_next_time = game_clock + 0.25;
  static const char prefix[] = "sendpart -";
  uint8_t payload[sizeof prefix - 1 + SEND_FILE_CHUNK];
  memcpy(payload, prefix, sizeof prefix - 1);
  int n = fs_read(send_file_stream, payload + sizeof prefix - 1, SEND_FILE_CHUNK);
  if (n >= 1) {
    net_send_reliable(SUBTYPE_COMMAND, payload, (int)(sizeof prefix - 1) + n);
    return;
  }
  // Nothing more could be read, so the name command follows. Being queued behind all the pieces,
  // it reaches the server after them.
  fs_close(send_file_stream);
  send_file_stream = nullptr;
  net_send_reliable(SUBTYPE_COMMAND, send_file_name_command,
                    (int)strnlen(send_file_name_command, RELIABLE_PAYLOAD_MAX));
}

}  // namespace

void net_send_reliable(int subtype, const void *payload, int length) {
  if (server_socket == -1) {
    console_message("Not connected to server");
    return;
  }
  if (length < 0) length = 0;
  // Longer payloads are cut without a message. The bytes are copied, so the caller may reuse its
  // buffer at once.
  if (length > RELIABLE_PAYLOAD_MAX) length = RELIABLE_PAYLOAD_MAX;
  ReliableMessage *m = static_cast<ReliableMessage *>(xmalloc(sizeof(ReliableMessage)));
  // Zeroing also sets next_send_time to 0, so the message is due as soon as it becomes the head.
  memset(m, 0, sizeof *m);
  // The number is taken only once the message is sure to be queued; a skipped number would leave
  // the receiver waiting for it.
  m->seq = net_send_seq++;
  m->packet[0] = NET_PACKET_RELIABLE;
  packet_put_u32(m->packet + 1, (uint32_t)net_slot);
  packet_put_u32(m->packet + 5, net_connection_id);
  packet_put_u32(m->packet + 9, m->seq);
  m->packet[13] = (uint8_t)subtype;
  if (length > 0) memcpy(m->packet + 14, payload, (size_t)length);
  m->packet_length = 14 + length;
  ReliableMessage **tail = &net_send_queue;
  while (*tail) tail = &(*tail)->next;
  *tail = m;
}

void net_reliable_send_step(void) {
  file_sending_step();
  ReliableMessage *head = net_send_queue;
  if (!head || game_clock < head->next_send_time) return;
  head->next_send_time = game_clock + 0.5;
  net_send_packet(head->packet, head->packet_length);
}

void net_reliable_receive(const uint8_t *packet, int length) {
  if (packet[0] == NET_PACKET_RELIABLE) {
    receive_message(packet, length);
    return;
  }
  ReliableMessage *head = net_send_queue;
  // Only the head has ever been sent, so only its number counts. A repeated acknowledgment of an
  // earlier message must not remove the next one.
  if (head && packet_u32(packet + 1) == head->seq) {
    net_send_queue = head->next;
    free(head);
  }
}

void net_reliable_reset(void) {
  free_list(&net_send_queue);
  free_list(&net_hold_queue);
  net_send_seq = 0;
  net_recv_seq = 0;
  net_no_arcade = 0;
  // handle_command lets a server change these two, so they return to 10 and 1.5 before the next
  // connection.
  off_course_bias = 10;
  off_course_scale = 1.5f;
  // A file offered to one server is never sent to the next without that
  // server's own "sendready".
  close_send_file();
  send_file_ready = 0;
}

int net_reliable_count(const ReliableMessage *list) {
  int n = 0;
  for (; list; list = list->next) n++;
  return n;
}

int net_send_file(const char *name) {
  if (server_socket == -1) {
    console_message("Not connected to server");
    return 0;
  }
  // The 900 limit keeps both texts below whole: 10 + 900 characters fit path, and 9 + 900 fit
  // send_file_name_command.
  if (!name || !fs_name_ok(name) || strlen(name) > 900) {
    console_messagef("Bad file name '%.100s'", name ? name : "");
    return 0;
  }
  char path[1100];
  snprintf(path, sizeof path, "@outgoing/%s", name);
  FileStream *stream = fs_open(path, "rb");
  if (!stream) {
    console_messagef("Can't open '%.100s'", path);
    return 0;
  }
  // The earlier file is given up only once the new one is open, so a failed call leaves a transfer
  // in progress alone.
  close_send_file();
  send_file_stream = stream;
  snprintf(send_file_name_command, sizeof send_file_name_command, "namefile %s", name);
  net_send_reliable(SUBTYPE_COMMAND, "sendfile", 8);
  return 1;
}
