// The one log file of the whole program, and the platform library's last error.
#pragma once

// How much goes to the log: 1 with --debug, 2 with --super-debug.
extern int verbose;

// printf-style. The first call decides the log file: VORL_LOGFILE from the
// environment, else the directive "VORL_LOGFILE=<name>" given as the format.
// vorl_log(nullptr) closes the log for good.
void vorl_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The directive "VORL_LOGFILE=<name>" as plain text: the name is never read
// as a format. Same as passing it to vorl_log as the format.
void vorl_log_directive(const char *directive);

// Logs "Error: <text>" and keeps a copy of the text for vorl_last_error.
void vorl_error(const char *text);
const char *vorl_last_error(void);

// Forgets the log decision and closes the file; tests only.
void vorl_log_reset_for_tests(void);
