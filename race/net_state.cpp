/*
 * Starts the game offline, with no socket, slot or start position.
 */
#include "race/net_state.h"

int server_socket = -1;
int net_slot = 160;
int net_start_position = 160;
uint32_t net_start_tick = 0;
int net_last_state_step[160];
