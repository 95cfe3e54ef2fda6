// Asset names that differ from another only in their ending: a companion
// map or a variant of a model file.
#pragma once

// A copy of text (malloc'd) with its trailing suffix replaced, or nullptr
// when text does not end with suffix.
char *string_replace_suffix(const char *text, const char *suffix, const char *new_suffix);
