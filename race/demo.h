// Demo files: a text head naming the track, the race settings and each
// recorded rider's bike and looks, then one record of state frames per
// simulation step. Recording, playback and the names of the demo files.
#pragma once

#include "bike/rider_identity.h"
#include "race/rider_slots.h"

struct FileStream;
struct RiderRecord;

extern FileStream *demo_writer;  // NULL when nothing is recorded
extern FileStream *demo_reader;  // NULL when nothing is played
extern int demo_rider_count;
extern int demo_version;             // 4 or 5
extern int demo_data_offset;         // bytes of the head
extern const char *demo_track_name;  // interned; NULL when none
// The recorded riders of the demo being played; names are interned, NULL
// when the head left them out.
extern RiderIdentity demo_riders[MAX_RIDERS];
// The name "namedemo" gave, empty when none.
enum { DEMO_SAVE_NAME_BYTES = 1024 };
extern char demo_save_name[DEMO_SAVE_NAME_BYTES];
// The demo named on the command line, or NULL.
extern const char *command_line_demo;

// Where the demo's track folder is checked against the installed tracks;
// the start-up scan registers it. Unset, any name the name check passes is
// taken.
extern int (*demo_track_known_hook)(const char *folder);
// Told the name of each finished recording, as the file layer lists it (no
// "@"), once its file is closed and named; the start-up scan registers it so
// that the demo list shows a demo recorded since. Unset, nobody is told.
extern void (*demo_recording_closed_hook)(const char *name);
// Online, the texture names a slot's rider chose, from the client's rider
// table; 0 when the table has no row for the slot. Unset, the bikes' own
// names are recorded.
extern int (*demo_online_names_hook)(int slot, RiderIdentity *out);

// 1 when the slot's rider goes into a recording (offline the player and the
// autopilot riders; online while racing every rider; spectating the others).
int demo_is_recorded_rider(int slot);

void demo_open_recording(void);
// Online: one record from the riders' histories, 127 steps behind.
void demo_record_history_frame(void);
// The record of the current step: packed live offline, from the histories
// online. Nothing without a writer.
void demo_record_step(void);
void demo_close_recording(void);

// 1 when the demo opened and its head parsed; the race settings then hold
// the demo's.
int demo_open_playback(void);
// One record applied to the frame-driven slots in slot order; the frames of
// riders left without a slot are skipped.
void demo_play_step(void);
// Closes the reader; no demo riders remain.
void demo_close_playback(void);

// "namedemo": the default demo is renamed to this when its recording ends.
// 0 (and the old name kept) when the name fails the name check.
int demo_set_save_name(const char *name);

// A ghost made in the middle of a session is posed from its frame of the
// first record, so its first played step shows no jump from where the bike
// was created. The stream is left at the first record.
void demo_place_ghost(RiderRecord *ghost, int index);

void demo_reset_for_tests(void);
