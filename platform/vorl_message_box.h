// A modal message box with an OK button; standard error stands in for it
// when there is no display.
#pragma once

int vorl_message_box(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
