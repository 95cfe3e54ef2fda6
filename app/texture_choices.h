// The option lists of the four appearance choices of the bike setup: for
// each, the texture paths (entry 0 null: the model's own texture) and the
// parallel display names (entry 0 "default") that the choice offers.
#pragma once

#include "platform/vorl_array.h"

struct ChoiceWidget;

struct TextureChoiceList {
  GrowableArray paths;  // const char *
  GrowableArray names;  // const char *
};

extern TextureChoiceList rider_texture_list;
extern TextureChoiceList head_texture_list;
extern TextureChoiceList bike_texture_list;
extern TextureChoiceList wheel_texture_list;

// Refills both arrays with the textures whose names begin with the prefix.
void texture_choices_build(GrowableArray *paths, GrowableArray *names, const char *prefix);

// Makes the list's names the choice's options and count.
void texture_choice_attach(ChoiceWidget *choice, const TextureChoiceList *list);
