// The platform library's own options, read from VORL_OPTIONS as items like
// "[sound-rate:44100]".
#pragma once

int vorl_option_bool(const char *name, int default_value);
int vorl_option_int(const char *name, int default_value);

// Reads VORL_OPTIONS again at the next query; tests only.
void vorl_options_reset_for_tests(void);
