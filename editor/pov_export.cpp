// "track.pov": the track as a scene for an outside ray tracer. The ground is
// the height image the save writes, the statues carry their meshes, and the
// billboards invoke macros named after their textures, which the scene's
// author supplies.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/fs.h"
#include "editor/editor.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "platform/vorl_array.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

enum { kIdentifierBytes = 256 };

const char kFileName[] = "track.pov";

// The identifier a file name gives: its base name without the last
// extension, every character that is not a letter or digit turned into "_",
// and "_" in front of a leading digit. Cut to the buffer.
void pov_identifier(const char *file_name, char *out, size_t size) {
  const char *start = file_name[0] == '@' ? file_name + 1 : file_name;
  if (const char *slash = strrchr(start, '/')) start = slash;
  const char *end = strrchr(start, '.');
  if (!end) end = start + strlen(start);
  size_t n = 0;
  if (start < end && isdigit((unsigned char)*start) && n + 1 < size) out[n++] = '_';
  for (const char *c = start; c < end && n + 1 < size; c++) out[n++] = isalnum((unsigned char)*c) ? *c : '_';
  // An empty name would leave a declaration without a name.
  if (n == 0 && size > 1) out[n++] = '_';
  out[n] = 0;
}

// One declared mesh: the model and the identifier it is known by in the
// scene.
struct PovModel {
  const ModelMesh *model;
  char identifier[kIdentifierBytes];
};

bool identifier_taken(const GrowableArray *models, const char *identifier) {
  const PovModel *m = vorl_array_items<PovModel>(models);
  for (int i = 0; i < models->count; i++) {
    if (strcmp(m[i].identifier, identifier) == 0) return true;
  }
  return false;
}

// The declared mesh of a model, by model name, or nullptr.
const PovModel *find_model(const GrowableArray *models, const ModelMesh *model) {
  const PovModel *m = vorl_array_items<PovModel>(models);
  for (int i = 0; i < models->count; i++) {
    if (strcmp(model_name(m[i].model), model_name(model)) == 0) return &m[i];
  }
  return nullptr;
}

// Declares the mesh of a model met for the first time. Two names that give
// the same identifier ("tree-big.zm", "tree_big.zm") keep distinct ones: the
// later gets a number.
void declare_model(FileStream *out, GrowableArray *models, const ModelMesh *model) {
  if (find_model(models, model)) return;
  PovModel entry;
  entry.model = model;
  char base[kIdentifierBytes - 16];
  pov_identifier(model_name(model), base, sizeof base);
  snprintf(entry.identifier, sizeof entry.identifier, "%s", base);
  for (int suffix = 2; identifier_taken(models, entry.identifier); suffix++) {
    snprintf(entry.identifier, sizeof entry.identifier, "%s_%d", base, suffix);
  }
  if (!vorl_array_push(models, &entry)) return;
  fs_printf(out, "#declare %s = ", entry.identifier);
  model_write_pov_mesh2(model, out);
}

// A file name inside a scene string: a quote or backslash in it must not
// end the string or start an escape.
void write_pov_string(FileStream *out, const char *text) {
  fs_putc(out, '"');
  for (const char *c = text; *c; c++) {
    if (*c == '"' || *c == '\\') fs_putc(out, '\\');
    fs_putc(out, *c);
  }
  fs_putc(out, '"');
}

bool ends_in_ppm(const char *name) {
  size_t length = strlen(name);
  return length >= 5 && strcmp(name + length - 4, ".ppm") == 0;
}

void write_statue(FileStream *out, const Statue *s, const char *identifier) {
  fs_printf(out, "\tobject {\n\t\t%s\n", identifier);
  const char *texture = s->texture ? texture_name(s->texture) : nullptr;
  if (texture) {
    if (texture[0] == '@') texture++;
    fs_printf(out, "\t\ttexture { uv_mapping pigment { image_map { %s ", ends_in_ppm(texture) ? "ppm" : "png");
    write_pov_string(out, texture);
    fs_puts(out, "} } scale <1,-1,1> }\n");
  }
  const float *r = s->rotation;
  fs_printf(out, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5],
            r[8]);
  fs_printf(out, "\t\ttranslate <%f,%f,%f>\n\t}\n", s->x, s->y, s->z);
}

void write_statues(FileStream *out) {
  const Statue *statues = vorl_array_items<Statue>(&track_statues);
  GrowableArray models;
  if (!vorl_array_create(&models, sizeof(PovModel), 16)) return;
  for (int i = 0; i < track_statues.count; i++) {
    if (statues[i].model) declare_model(out, &models, statues[i].model);
  }
  fs_puts(out, "#declare statues = union {\n");
  for (int i = 0; i < track_statues.count; i++) {
    // A statue whose mesh could not be declared is left out.
    const PovModel *m = statues[i].model ? find_model(&models, statues[i].model) : nullptr;
    if (m) write_statue(out, &statues[i], m->identifier);
  }
  fs_puts(out, "}\n");
  vorl_array_free(&models);
}

void write_billboards(FileStream *out) {
  fs_puts(out, "#declare billboards = union {\n");
  const Billboard *billboards = vorl_array_items<Billboard>(&track_billboards);
  for (int i = 0; i < track_billboards.count; i++) {
    const Billboard *b = &billboards[i];
    const char *name = b->texture ? texture_name(b->texture) : nullptr;
    if (!name) continue;
    fs_puts(out, "object {\n\t");
    editor_pov_write_identifier(out, name);
    fs_printf(out, "()\n\ttranslate <%f,%f,%f>\n}\n", b->x, b->y, b->z);
  }
  fs_puts(out, "}\n");
}

void write_ground(FileStream *out, const Terrain *t) {
  fs_puts(out, "#declare ground = height_field {\n\tpng \"terrain.png\"\n\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n");
  fs_printf(out, "\tscale <%f,%f,%f>\n", t->extent, t->max_height - t->min_height, t->extent);
  fs_printf(out, "\ttranslate <0,%f,0>\n}\n", t->min_height);
}

}  // namespace

void editor_pov_write_identifier(FileStream *stream, const char *file_name) {
  char identifier[kIdentifierBytes];
  pov_identifier(file_name, identifier, sizeof identifier);
  fs_puts(stream, identifier);
}

int editor_export_pov(void) {
  char *path = track_file_name(kFileName);
  FileStream *out = fs_open_replace(path);
  free(path);
  int ok = 0;
  if (out) {
    if (track_statues.count > 0) write_statues(out);
    write_billboards(out);
    write_ground(out, editor_state.terrain);
    ok = fs_finish_replace(out);
  } else {
    console_message("Can't open 'track.pov'\n");
  }
  editor_state.status = ok ? "Pov!" : "Couldn't write track.pov!";
  return ok;
}
