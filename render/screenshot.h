// Screenshots: the window read back and saved as "@screenshot%03d.png" in
// the home folder, numbered after the highest already present.
#pragma once

// The number the next screenshot takes. The first call looks through names
// (ended by nullptr) for "screenshot" followed by a number and follows the
// highest; *counter keeps the count between calls.
int screenshot_next_number(const char *const *names, int *counter);
// Reads the window back and writes the next screenshot, then says so on the
// console; a buffer that cannot be had leaves only the message.
void render_screenshot(int width, int height);
