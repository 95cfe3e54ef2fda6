// SDL messages put on SDL's queue by a test, for the window to handle at its
// next event read as it would the display's own.
#pragma once

#include <SDL.h>

// 1 when the message was queued.
inline int push_mouse_button(Uint8 button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return SDL_PushEvent(&event);
}
