// What the simulation reads of the multiplayer client: whether the game is
// online, the own slot and start position, and when each remote rider's last
// state arrived. The client writes these; offline they keep their defaults.
#pragma once

#include <cstdint>

// Socket to the race server, -1 offline.
extern int server_socket;
// Own slot, 160 none.
extern int net_slot;
// Start position from the server; 160 while spectating or warming up.
extern int net_start_position;
// Step of the server's start drop.
extern uint32_t net_start_tick;
// Per slot, the step of the last state received for that rider.
extern int net_last_state_step[160];

inline int race_online(void) { return server_socket != -1; }
