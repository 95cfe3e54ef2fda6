// Convenient names for device inputs ("mouse-x", "joystick-a-1") and the
// permanent copies of every name the input side hands out.
#pragma once

// 1, or 0 when the name already has an alias (the first one wins) or there
// is no memory for the entry; both cases are logged.
int vorl_alias(const char *name, const char *target);

// The target of the alias with exactly this name, else the name itself.
// One level only: a target is never looked up again.
const char *vorl_alias_resolve(const char *name);

// The one stored copy of the text (never freed), or NULL without memory.
const char *vorl_intern(const char *text);

// Forgets every alias; tests only.
void vorl_alias_reset_for_tests(void);
