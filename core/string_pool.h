// One permanent copy per distinct text, for names that live as long as the
// program (set-up work only: the search is linear).
#pragma once

const char *string_intern(const char *text);
