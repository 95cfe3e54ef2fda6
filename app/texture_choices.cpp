#include "app/texture_choices.h"

#include "core/alloc.h"
#include "gfx/widget.h"

TextureChoiceList rider_texture_list = {};
TextureChoiceList head_texture_list = {};
TextureChoiceList bike_texture_list = {};
TextureChoiceList wheel_texture_list = {};

// Only the "default" entry for now: the scan of the texture files joins it
// when the appearance textures are generated.
void texture_choices_build(GrowableArray *paths, GrowableArray *names, const char *prefix) {
  (void)prefix;
  if (!paths->data && !vorl_array_create(paths, (int)sizeof(const char *), 16)) fatal_out_of_memory();
  if (!names->data && !vorl_array_create(names, (int)sizeof(const char *), 16)) fatal_out_of_memory();
  paths->count = 0;
  names->count = 0;
  const char *none = nullptr;
  const char *name = "default";
  vorl_array_push(paths, &none);
  vorl_array_push(names, &name);
}

void texture_choice_attach(ChoiceWidget *choice, const TextureChoiceList *list) {
  choice->options = vorl_array_items<const char *>(&list->names);
  choice->count = list->names.count;
}
