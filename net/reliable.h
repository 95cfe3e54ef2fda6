// Messages that must arrive once and in order: the rider info, chat, gate
// reports and times, text commands both ways and the chunks of a file sent
// to the server. A stop-and-wait sender keeps a queue of which only the head
// is on the wire; an in-order receiver holds back what arrives early.
#pragma once

#include <cstdint>

struct FileStream;

enum {
  RELIABLE_PACKET_BYTES = 484,
  RELIABLE_PAYLOAD_MAX = 466,
  RELIABLE_HOLD_MAX = 64,  // server messages held ahead of their turn
  SUBTYPE_RIDER_INFO = 3,
  SUBTYPE_CHAT = 19,
  SUBTYPE_GATES = 21,
  SUBTYPE_COMMAND = 24,
  SEND_FILE_CHUNK = 256,
};

struct ReliableMessage {
  double next_send_time;  // clock seconds, 0 = at once
  ReliableMessage *next;
  uint32_t seq;
  int packet_length;
  uint8_t packet[RELIABLE_PACKET_BYTES];
};

extern ReliableMessage *net_send_queue;
extern ReliableMessage *net_hold_queue;
extern uint32_t net_send_seq;
extern uint32_t net_recv_seq;
extern int net_no_arcade;

extern FileStream *send_file_stream;
extern int send_file_ready;
extern double send_file_next_time;
extern char send_file_name_command[1024];

// Queues a message for the server; offline it is dropped with a console line.
void net_send_reliable(int subtype, const void *payload, int length);
// Per step, file sending first: the next file chunk, then the queue's head.
void net_reliable_send_step(void);
// Kinds 17 and 18 from the server, whole datagrams.
void net_reliable_receive(const uint8_t *packet, int length);
// Both lists freed, seqs zeroed, the server's settings back to their defaults
// and any file being sent closed.
void net_reliable_reset(void);
// The number of messages on a list.
int net_reliable_count(const ReliableMessage *list);

// The console's sendfile: offers "@outgoing/<name>" to the server, which
// answers "sendready" or "senddenied". 0 (with a console line) when the name
// fails the name check or the file cannot be opened.
int net_send_file(const char *name);
