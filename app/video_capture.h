// The raw video stream of "--record-video": every frame drawn, as a binary
// PPM (P6) image on standard output.
#pragma once

// Reads the window back and writes it, top row first. A frame whose buffer
// cannot be had is skipped.
void video_capture_frame(int width, int height);
