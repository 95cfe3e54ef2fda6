/*
 * Captures the triangles a frame draws through the wrapped GL calls and draws the same picture
 * again from one static vertex buffer and one index buffer. While recording is on, blocks, client
 * arrays and known display lists are turned into eye-space vertices and plain triangle lists,
 * grouped into runs of equal GL state. Models have to be made known before a recording for their
 * display lists to be captured. After that the order is record begin, the frame itself, record
 * end, then as many draws as wanted. All calls share the file's global recording and need the GL
 * context current.
 */
#include "bench/frame_floor.h"

// Has to stand before the GL headers, since glext.h declares glGenBuffers and the other buffer
// calls only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "gfx/gl_extensions.h"
#include "gfx/model.h"

namespace {

// Uploaded to the vertex buffer byte for byte, 12 floats or 48 bytes each. The draw finds the
// fields by offsetof, so a changed field type or size needs its gl*Pointer call changed too.
struct Vertex {
  float position[3];  // eye space
  float normal[3];
  float uv[2];
  float colour[4];
};

// The state a run of triangles is drawn with; runs with equal state merge.
struct DrawState {
  float projection[16];
  GLint texture;  // 0 with texturing off
  GLint env_mode;
  GLint blend_src, blend_dst, depth_func;
  GLfloat alpha_ref;
  GLboolean lighting, blend, alpha_test, depth_test, depth_mask, cull, fog;
  // Compares raw bytes, padding included. This works because current_state zeroes the whole struct
  // before filling it.
  bool operator==(const DrawState &o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

struct Run {
  DrawState state;
  // Both count entries of corners, not triangles: two quads recorded first give first 0 and count
  // 12.
  int first, count;
  bool flush_after;  // the frame handed its work to the driver here
};

struct Current {
  // The starting values are GL's own initial texture coordinate, normal and colour.
  float uv[2] = {0, 0};
  float normal[3] = {0, 0, 1};
  float colour[4] = {1, 1, 1, 1};
};

bool recording = false;
Current current;
// Display list number to the mesh it draws. The pointers are borrowed, so a mesh has to outlive
// the recordings that call its list.
std::map<GLuint, const ModelMesh *> list_meshes;
std::vector<Vertex> vertices;
std::vector<GLuint> corners;  // the triangles' vertex indexes
std::vector<Run> runs;
int records = 0;
GLuint buffer = 0, index_buffer = 0;
float light_position[4];

// One begin/end block being recorded.
GLenum block_mode = 0;
std::vector<Vertex> block;
float block_modelview[16];

void multiply_point(const float m[16], const float p[3], float w, float out[3]) {
  // The matrix is column-major, as GL returns it. A w of 1 moves a point and 0 leaves the
  // translation out for a direction: with a pure shift of 5 along x, x = 2 becomes 7 as a point
  // and stays 2 as a normal.
  for (int r = 0; r < 3; r++) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * w;
}

// A vertex as the game gave it, taken into eye space.
Vertex eye_vertex(const float modelview[16], const float p[3], const float n[3], const float uv[2],
                  const float colour[4]) {
  Vertex v;
  multiply_point(modelview, p, 1, v.position);
  multiply_point(modelview, n, 0, v.normal);
  float length = sqrtf(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
  // A scaled modelview changes a normal's length, so it is brought back to 1; a zero normal stays
  // zero instead of dividing by zero.
  for (float &c : v.normal) c = length > 0 ? c / length : 0;
  memcpy(v.uv, uv, sizeof v.uv);
  memcpy(v.colour, colour, sizeof v.colour);
  return v;
}

DrawState current_state(void) {
  DrawState s;
  memset(&s, 0, sizeof s);
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
  // Texture state is read from unit 0 alone, and the unit that was active is restored afterwards
  // so that the recorded frame carries on undisturbed. The entry point is tested first because it
  // can be null.
  GLint unit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  if (gl_active_texture) gl_active_texture(GL_TEXTURE0);
  if (glIsEnabled(GL_TEXTURE_2D)) glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.env_mode);
  if (gl_active_texture) gl_active_texture((GLenum)unit);
  glGetIntegerv(GL_BLEND_SRC, &s.blend_src);
  glGetIntegerv(GL_BLEND_DST, &s.blend_dst);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depth_func);
  glGetFloatv(GL_ALPHA_TEST_REF, &s.alpha_ref);
  s.lighting = glIsEnabled(GL_LIGHTING);
  s.blend = glIsEnabled(GL_BLEND);
  s.alpha_test = glIsEnabled(GL_ALPHA_TEST);
  s.depth_test = glIsEnabled(GL_DEPTH_TEST);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
  s.cull = glIsEnabled(GL_CULL_FACE);
  s.fog = glIsEnabled(GL_FOG);
  return s;
}

// The primitive's corners as a list of triangles, winding kept: corner i
// is vertex slot[i] of v, so that a vertex the primitive shares is stored
// and shaded once.
void add_triangles(GLenum mode, const std::vector<Vertex> &v, const std::vector<int> &slot) {
  // Counted before the mode is looked at, so lines, points and primitives too short for a triangle
  // count as records as well, though they add no run.
  records++;
  int n = (int)slot.size();
  std::vector<int> order;
  switch (mode) {
    case GL_TRIANGLES:
      for (int i = 0; i + 2 < n; i += 3) order.insert(order.end(), {i, i + 1, i + 2});
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      // Every triangle shares corner 0: five corners give 0 1 2, 0 2 3 and 0 3 4.
      for (int i = 1; i + 1 < n; i++) order.insert(order.end(), {0, i, i + 1});
      break;
    case GL_TRIANGLE_STRIP:
      for (int i = 0; i + 2 < n; i++) {
        // Each odd triangle of a strip is wound the other way, so its first two corners are
        // swapped: four corners give 0 1 2 and 2 1 3. Without the swap, face culling would drop
        // every second one.
        if (i % 2) {
          order.insert(order.end(), {i + 1, i, i + 2});
        } else {
          order.insert(order.end(), {i, i + 1, i + 2});
        }
      }
      break;
    case GL_QUADS:
      for (int i = 0; i + 3 < n; i += 4) order.insert(order.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
      break;
    case GL_QUAD_STRIP:
      // The corners of a strip's quad run 0 1 3 2 around its edge, hence the triangles 0 1 3 and 0
      // 3 2.
      for (int i = 0; i + 3 < n; i += 2) order.insert(order.end(), {i, i + 1, i + 3, i, i + 3, i + 2});
      break;
    default: return;  // lines and points are debug drawing
  }
  if (order.empty()) return;
  DrawState state = current_state();
  // Only the last run can grow, which keeps the frame's drawing order. A run that ended in a flush
  // is closed even if the state is equal, or the later triangles would be handed over too early.
  if (runs.empty() || runs.back().flush_after || !(runs.back().state == state)) {
    runs.push_back(Run{state, (int)corners.size(), 0, false});
  }
  GLuint base = (GLuint)vertices.size();
  vertices.insert(vertices.end(), v.begin(), v.end());
  // Slots count from the start of v, so they are shifted by the vertices already stored: with 100
  // there, slot 2 becomes index 102.
  for (int i : order) corners.push_back(base + (GLuint)slot[(size_t)i]);
  runs.back().count += (int)order.size();
}

// The slots for a begin/end block, where each corner brought its own vertex and none is shared.
std::vector<int> in_order(size_t n) {
  std::vector<int> slot(n);
  for (size_t i = 0; i < n; i++) slot[i] = (int)i;
  return slot;
}

// A client array as glGetPointerv sees it, read as floats.
struct ClientArray {
  const unsigned char *data = nullptr;
  GLint size = 0, type = GL_FLOAT, stride = 0;
  bool on = false;
  // A disabled array leaves the other fields at their defaults. A size_name of 0 means GL has no
  // size to ask for, as with normals, and the caller sets it.
  void read(GLenum array, GLenum pointer, GLenum size_name, GLenum type_name, GLenum stride_name) {
    on = glIsEnabled(array);
    if (!on) return;
    GLvoid *p = nullptr;
    glGetPointerv(pointer, &p);
    // The address is read directly in get, so the array has to lie in client memory rather than be
    // an offset into a bound buffer.
    data = static_cast<const unsigned char *>(p);
    if (size_name) glGetIntegerv(size_name, &size);
    glGetIntegerv(type_name, &type);
    glGetIntegerv(stride_name, &stride);
  }
  void get(int index, int n, float *out) const {
    int element = type == GL_UNSIGNED_BYTE ? 1 : 4;
    // A stride of 0 means tightly packed: with three floats per element, index 5 starts at byte
    // 60.
    const unsigned char *at = data + (size_t)index * (size_t)(stride ? stride : size * element);
    // Components the array doesn't have keep what the caller put in out, so a two-component
    // position keeps its z of 0.
    for (int i = 0; i < n && i < size; i++) {
      if (type == GL_FLOAT) {
        float f;
        memcpy(&f, at + 4 * i, 4);
        out[i] = f;
      } else if (type == GL_UNSIGNED_BYTE) {
        out[i] = at[i] / 255.0f;
      }
    }
  }
};

void record_arrays(GLenum mode, const std::vector<int> &indexes) {
  ClientArray position, normal, uv, colour;
  position.read(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
                GL_VERTEX_ARRAY_STRIDE);
  normal.read(GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE);
  normal.size = 3;
  // The texture coordinate array belongs to the active client unit, so unit 0 is selected for the
  // reading and the old unit put back.
  GLint client_unit = GL_TEXTURE0;
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_unit);
  if (gl_client_active_texture) gl_client_active_texture(GL_TEXTURE0);
  uv.read(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
          GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE);
  if (gl_client_active_texture) gl_client_active_texture((GLenum)client_unit);
  colour.read(GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE);
  if (!position.on) return;
  float modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  std::vector<Vertex> v;
  std::vector<int> slot;
  // Maps an array index to the slot of its vertex, handed out at first use: indexes 7 8 9 7 9 10
  // store four vertices and give slots 0 1 2 0 2 3.
  std::map<int, int> slot_of;
  for (int i : indexes) {
    auto known = slot_of.find(i);
    if (known != slot_of.end()) {
      slot.push_back(known->second);
      continue;
    }
    slot_of[i] = (int)v.size();
    slot.push_back((int)v.size());
    float p[3] = {0, 0, 0}, n[3], t[2], c[4];
    // The current values come first and enabled arrays overwrite them, so a disabled array means
    // one value for the whole call.
    memcpy(n, current.normal, sizeof n);
    memcpy(t, current.uv, sizeof t);
    memcpy(c, current.colour, sizeof c);
    position.get(i, 3, p);
    if (normal.on) normal.get(i, 3, n);
    if (uv.on) uv.get(i, 2, t);
    if (colour.on) colour.get(i, 4, c);
    v.push_back(eye_vertex(modelview, p, n, t, c));
  }
  add_triangles(mode, v, slot);
}

// A compiled mesh draws its triangles from its own arrays, posed as the
// processor last left them.
void record_list(GLuint list) {
  auto found = list_meshes.find(list);
  // A list that wasn't made known, such as one holding no model, leaves no trace in the recording.
  if (found == list_meshes.end()) return;
  const ModelMesh *m = found->second;
  float modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  std::vector<Vertex> v;
  v.reserve((size_t)m->vertex_count);
  for (int k = 0; k < m->vertex_count; k++) {
    v.push_back(eye_vertex(modelview, m->positions + 3 * k, m->normals + 3 * k, m->tex_coords + 2 * k, current.colour));
  }
  // The whole vertex array was copied in its own order, so the mesh's triangle indexes serve as
  // slots unchanged.
  add_triangles(GL_TRIANGLES, v, std::vector<int>(m->triangles, m->triangles + 3 * m->triangle_count));
}

void block_vertex(float x, float y, float z) {
  const float p[3] = {x, y, z};
  // Takes the normal, texture coordinate and colour as they stand at this call, just as GL does,
  // so later changes don't touch it.
  block.push_back(eye_vertex(block_modelview, p, current.normal, current.uv, current.colour));
}

void set_colour(float r, float g, float b, float a) {
  current.colour[0] = r, current.colour[1] = g, current.colour[2] = b, current.colour[3] = a;
}

void apply(GLenum cap, GLboolean on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

}  // namespace

// The wrapped entry points: the linker sends the game's calls here and the
// real ones to the driver.
extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd(void);
void __real_glVertex2f(GLfloat x, GLfloat y);
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glVertex3fv(const GLfloat *v);
void __real_glTexCoord2f(GLfloat s, GLfloat t);
void __real_glTexCoord2fv(const GLfloat *v);
void __real_glNormal3fv(const GLfloat *v);
void __real_glColor3f(GLfloat r, GLfloat g, GLfloat b);
void __real_glColor3fv(const GLfloat *v);
void __real_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void __real_glColor4fv(const GLfloat *v);
void __real_glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices);
void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void __real_glCallList(GLuint list);
void __real_glFlush(void);

void __wrap_glBegin(GLenum mode) {
  if (recording) {
    block_mode = mode;
    block.clear();
    // Read before the real begin, because GL refuses state queries between begin and end.
    glGetFloatv(GL_MODELVIEW_MATRIX, block_modelview);
  }
  __real_glBegin(mode);
}
void __wrap_glEnd(void) {
  // The real end comes first, since add_triangles queries GL state and that is an error inside a
  // block.
  __real_glEnd();
  if (recording) add_triangles(block_mode, block, in_order(block.size()));
}
void __wrap_glVertex2f(GLfloat x, GLfloat y) {
  if (recording) block_vertex(x, y, 0);
  __real_glVertex2f(x, y);
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (recording) block_vertex(x, y, z);
  __real_glVertex3f(x, y, z);
}
void __wrap_glVertex3fv(const GLfloat *v) {
  if (recording) block_vertex(v[0], v[1], v[2]);
  __real_glVertex3fv(v);
}
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
  // Kept up to date even while not recording, so a recording starts with the values set earlier.
  current.uv[0] = s, current.uv[1] = t;
  __real_glTexCoord2f(s, t);
}
void __wrap_glTexCoord2fv(const GLfloat *v) {
  current.uv[0] = v[0], current.uv[1] = v[1];
  __real_glTexCoord2fv(v);
}
void __wrap_glNormal3fv(const GLfloat *v) {
  memcpy(current.normal, v, sizeof current.normal);
  __real_glNormal3fv(v);
}
void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  // The three-component calls set alpha to 1, as GL does.
  set_colour(r, g, b, 1);
  __real_glColor3f(r, g, b);
}
void __wrap_glColor3fv(const GLfloat *v) {
  set_colour(v[0], v[1], v[2], 1);
  __real_glColor3fv(v);
}
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  set_colour(r, g, b, a);
  __real_glColor4f(r, g, b, a);
}
void __wrap_glColor4fv(const GLfloat *v) {
  set_colour(v[0], v[1], v[2], v[3]);
  __real_glColor4fv(v);
}
void __wrap_glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  // Bytes map to 0 to 1, so 51 becomes 0.2.
  set_colour(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
  __real_glColor4ub(r, g, b, a);
}
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices) {
  if (recording) {
    std::vector<int> order((size_t)count);
    // Indexes of 32, 16 or 8 bits are widened to int, so record_arrays deals with one kind.
    for (int i = 0; i < count; i++) {
      if (type == GL_UNSIGNED_INT) {
        order[(size_t)i] = (int)static_cast<const GLuint *>(indices)[i];
      } else if (type == GL_UNSIGNED_SHORT) {
        order[(size_t)i] = static_cast<const GLushort *>(indices)[i];
      } else {
        order[(size_t)i] = static_cast<const GLubyte *>(indices)[i];
      }
    }
    record_arrays(mode, order);
  }
  __real_glDrawElements(mode, count, type, indices);
}
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  if (recording) {
    std::vector<int> order((size_t)count);
    for (int i = 0; i < count; i++) order[(size_t)i] = first + i;
    record_arrays(mode, order);
  }
  __real_glDrawArrays(mode, first, count);
}
void __wrap_glCallList(GLuint list) {
  if (recording) record_list(list);
  __real_glCallList(list);
}
// The floor hands its work on where the frame did.
void __wrap_glFlush(void) {
  // A flush before the first recorded triangle has no run to mark and isn't repeated by the draw.
  if (recording && !runs.empty()) runs.back().flush_after = true;
  __real_glFlush();
}
}

void frame_floor_know_model(const ModelMesh *model) {
  // Walks each detail level and each mesh chained within it, since every one can have its own
  // list. A list number seen before now points to the newer mesh.
  for (const ModelMesh *variant = model; variant; variant = variant->next_lod) {
    for (const ModelMesh *m = variant; m; m = m->next) {
      if (m->display_list) list_meshes[m->display_list] = m;
    }
  }
}

void frame_floor_record_begin(void) {
  vertices.clear();
  corners.clear();
  runs.clear();
  records = 0;
  // The colour is read back from GL, while the normal and texture coordinate go on from what the
  // wrappers last saw.
  glGetFloatv(GL_CURRENT_COLOR, current.colour);
  recording = true;
}

void frame_floor_record_end(void) {
  recording = false;
  // GL returns the light's position in eye space, the space the vertices are stored in.
  glGetLightfv(GL_LIGHT0, GL_POSITION, light_position);
  // The buffers of an earlier recording are dropped and made anew. The vectors stay filled,
  // because the draw walks runs and the counts come from all three.
  if (buffer) glDeleteBuffers(1, &buffer);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (index_buffer) glDeleteBuffers(1, &index_buffer);
  glGenBuffers(1, &index_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(corners.size() * sizeof(GLuint)), corners.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void frame_floor_draw(void) {
  glMatrixMode(GL_MODELVIEW);
  // Vertices and light are already in eye space, and GL transforms a light position by the
  // modelview at the time it is set, so the identity keeps both in place.
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, light_position);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  // With a buffer bound, GL takes the pointer arguments as byte offsets into it, counted from this
  // null base.
  const char *base = nullptr;
  glVertexPointer(3, GL_FLOAT, sizeof(Vertex), base + offsetof(Vertex, position));
  glNormalPointer(GL_FLOAT, sizeof(Vertex), base + offsetof(Vertex, normal));
  glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), base + offsetof(Vertex, uv));
  glColorPointer(4, GL_FLOAT, sizeof(Vertex), base + offsetof(Vertex, colour));
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) {
    glEnableClientState(array);
  }
  // Under lighting the vertex colours count only through the material, so they are made to drive
  // its ambient and diffuse parts.
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // Null for the first run, which makes it send its whole state; later runs send only what differs
  // from the run before.
  const DrawState *last = nullptr;
  for (const Run &run : runs) {
    const DrawState &s = run.state;
    if (!last || memcmp(last->projection, s.projection, sizeof s.projection) != 0) {
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(s.projection);
      glMatrixMode(GL_MODELVIEW);
    }
    if (!last || last->texture != s.texture) {
      apply(GL_TEXTURE_2D, s.texture != 0);
      if (s.texture) glBindTexture(GL_TEXTURE_2D, (GLuint)s.texture);
    }
    if (!last || last->env_mode != s.env_mode) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.env_mode);
    if (!last || last->blend_src != s.blend_src || last->blend_dst != s.blend_dst) {
      glBlendFunc((GLenum)s.blend_src, (GLenum)s.blend_dst);
    }
    if (!last || last->depth_func != s.depth_func) glDepthFunc((GLenum)s.depth_func);
    if (!last || last->alpha_ref != s.alpha_ref) glAlphaFunc(GL_GREATER, s.alpha_ref);
    if (!last || last->depth_mask != s.depth_mask) glDepthMask(s.depth_mask);
    const GLenum caps[] = {GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_FOG};
    const GLboolean now[] = {s.lighting, s.blend, s.alpha_test, s.depth_test, s.cull, s.fog};
    // Without an earlier run each switch is taken as the opposite of what is wanted, so all six
    // get set whatever GL held before.
    const GLboolean before[] = {last ? last->lighting : (GLboolean)!s.lighting,
                                last ? last->blend : (GLboolean)!s.blend,
                                last ? last->alpha_test : (GLboolean)!s.alpha_test,
                                last ? last->depth_test : (GLboolean)!s.depth_test,
                                last ? last->cull : (GLboolean)!s.cull,
                                last ? last->fog : (GLboolean)!s.fog};
    for (int i = 0; i < 6; i++) {
      if (now[i] != before[i]) apply(caps[i], now[i]);
    }
    // The offset is in bytes: a run starting at corner 300 begins at byte 1200.
    glDrawElements(GL_TRIANGLES, run.count, GL_UNSIGNED_INT, base + sizeof(GLuint) * (size_t)run.first);
    if (run.flush_after) glFlush();
    last = &s;
  }
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) {
    glDisableClientState(array);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisable(GL_COLOR_MATERIAL);
  // Switched off so that the last run's state doesn't leak into later drawing. Depth writing goes
  // back on because a depth clear obeys the mask.
  for (GLenum cap : {GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_TEXTURE_2D}) glDisable(cap);
  glDepthMask(GL_TRUE);
}

FrameFloorCounts frame_floor_counts(void) {
  // The division leaves no remainder, as corners are added three to a triangle.
  return FrameFloorCounts{(int)corners.size() / 3, (int)vertices.size(), (int)runs.size(), records};
}
