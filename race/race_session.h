// What a new session resets of the race: the clocks, the race length and
// the start gates.
#pragma once

// The step count starts at 0 and the start drop is drawn: from the server
// online, else 13 to 15 s in. time_limit in steps, 0 for a lap race;
// time_trial when the session is a time trial.
void race_new_session(int time_limit, int laps, int time_trial);
// Once the lineup is placed: the lap counts of a lap race (a played demo
// brings its own length), unknown for a timed one, and every start gate up.
void race_ready_start(void);
