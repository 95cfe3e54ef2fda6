#include "race/net_state.h"

int server_socket = -1;
int net_slot = 160;
int net_start_position = 160;
int net_last_state_step[160];
