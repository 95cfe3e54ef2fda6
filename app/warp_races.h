// Under --warp races follow one another unattended, so the autopilot's lines
// learn from lap after lap: once the leader has ridden the race's laps the
// field moves one gate up and the race starts again.
#pragma once

// 1 when the leader's laps have reached the race's.
int warp_race_over(void);
// Starts the next race when this one is over, offline only; 1 when it did.
int warp_next_race(void);
