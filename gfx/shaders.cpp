#include "gfx/shaders.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "gfx/gl_extensions.h"
#include "platform/vorl_log.h"

int shaders_active = 0;
int shaders_supported = 0;
int shader_switch_count = 0;
int shader_current_slot = 0;

namespace {

// GLSL sources. Every program declares the bone limit; the model programs
// skin on the card when "nbones" is above 0, with the weights on texture
// unit 2 and the bone indexes on unit 3.
//
// Each model program is built twice from its source: with SKINNED defined,
// the form drawn with bones, and without, the form drawn without. With one
// form for both, every rigid part's draw handed the program a bone count,
// which the software renderer takes as new constants to send on, and its
// vertices paid for the skinning they skipped, as that renderer runs every
// branch of a vertex stage on every vertex: a field's bikes took a sixth
// longer to send.
#define GLSL_HEAD "#version 120\n#define MAX_BONES 10\n"

#define MODEL_VERTEX_HEAD             \
  GLSL_HEAD                           \
  "uniform int nbones;\n"             \
  "uniform vec3 bone_c[MAX_BONES];\n" \
  "uniform vec3 bone_t[MAX_BONES];\n" \
  "uniform mat3 bone_r[MAX_BONES];\n" \
  "varying vec3 normal;\n"            \
  "varying vec3 viewer;\n"

// Poses position, normal and tangent t by the bones, then transforms them.
#define MODEL_VERTEX_POSE                                                    \
  "  vec4 p = gl_Vertex;\n"                                                  \
  "  vec3 n = gl_Normal;\n"                                                  \
  "  vec3 t = gl_MultiTexCoord1.xyz;\n"                                      \
  "#ifdef SKINNED\n"                                                         \
  "  if (nbones > 0) {\n"                                                    \
  "    vec3 sp = vec3(0.0), sn = vec3(0.0), st = vec3(0.0);\n"               \
  "    for (int i = 0; i < 4; i++) {\n"                                      \
  "      float w = gl_MultiTexCoord2[i];\n"                                  \
  "      int b = int(gl_MultiTexCoord3[i]);\n"                               \
  "      sp += w * (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]);\n" \
  "      sn += w * (bone_r[b] * gl_Normal);\n"                               \
  "      st += w * (bone_r[b] * gl_MultiTexCoord1.xyz);\n"                   \
  "    }\n"                                                                  \
  "    p = vec4(sp, 1.0);\n"                                                 \
  "    n = sn;\n"                                                            \
  "    t = st;\n"                                                            \
  "  }\n"                                                                    \
  "#endif\n"                                                                 \
  "  normal = normalize(gl_NormalMatrix * n);\n"                             \
  "  vec4 eye = gl_ModelViewMatrix * p;\n"                                   \
  "  viewer = eye.xyz / eye.w;\n"                                            \
  "  gl_Position = gl_ModelViewProjectionMatrix * p;\n"

// The light's direction and the material's terms are the same over a whole
// draw: worked out where they are used rather than carried as varyings,
// which the software renderer sets up for every triangle and interpolates
// at every pixel.
#define LIGHT_DIRECTION "  vec3 light = normalize(gl_LightSource[0].position.xyz);\n"
#define MATERIAL_TERMS                                                       \
  LIGHT_DIRECTION                                                            \
  "  vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n" \
  "  vec4 ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient\n"  \
  "      + gl_LightModel.ambient * gl_FrontMaterial.ambient;\n"              \
  "  ambient.a = min(ambient.a, 1.0);\n"

#define LIT_VERTEX_TERMS "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"

#define FOG_FUNCTION                                                               \
  "vec4 fogged(vec4 c) {\n"                                                        \
  "  float z = gl_FragCoord.z / gl_FragCoord.w;\n"                                 \
  "  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);\n" \
  "  return vec4(mix(gl_Fog.color.rgb, c.rgb, f), c.a);\n"                         \
  "}\n"

// n . light and the reflected viewer's share, both 0 on the unlit side.
#define LIGHT_TERMS                                                      \
  "  float ndl = dot(n, light);\n"                                       \
  "  float rdl = max(dot(reflect(normalize(viewer), n), light), 0.0);\n" \
  "  if (ndl < 0.0) {\n"                                                 \
  "    ndl = 0.0;\n"                                                     \
  "    rdl = 0.0;\n"                                                     \
  "  }\n"

#define NORMAL_MAPPED                                                \
  "  vec3 n = normalize(normal);\n"                                  \
  "  vec3 tn = normalize(tangent - n * dot(n, tangent));\n"          \
  "  vec3 bn = cross(n, tn);\n"                                      \
  "  vec3 m = texture2D(nmap, gl_TexCoord[0].st).xyz * 2.0 - 1.0;\n" \
  "  n = normalize(tn * m.x + bn * m.y + n * m.z);\n"

// The reflection's direction in the world, mapped onto the sphere image.
#define ENV_LOOKUP                                                           \
  "  vec3 v = normalize(envmat * reflect(viewer, n));\n"                     \
  "  float h = length(v.xz);\n"                                              \
  "  vec2 d = h > 0.0 ? v.xz / h : vec2(0.0);\n"                             \
  "  vec2 tc = 0.5 + d * acos(clamp(v.y, -1.0, 1.0)) / 6.283185307179586;\n" \
  "  gl_FragColor = texture2D(tex, tc) * gl_Color;\n"

const char kLitVertex[] = MODEL_VERTEX_HEAD "void main() {\n" MODEL_VERTEX_POSE LIT_VERTEX_TERMS "}\n";

const char kLitFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "varying vec3 normal;\n"
    "varying vec3 viewer;\n" FOG_FUNCTION "void main() {\n" MATERIAL_TERMS "  vec3 n = normalize(normal);\n" LIGHT_TERMS
    "  vec4 c = (ambient + diffuse * ndl) * texture2D(tex, gl_TexCoord[0].st)\n"
    "      + gl_FrontMaterial.specular * gl_LightSource[0].specular * pow(rdl, gl_FrontMaterial.shininess);\n"
    "  gl_FragColor = fogged(c);\n"
    "}\n";

const char kEnvVertex[] = MODEL_VERTEX_HEAD "void main() {\n" MODEL_VERTEX_POSE
                                            "  gl_FrontColor = gl_Color;\n"
                                            "}\n";

const char kEnvFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform mat3 envmat;\n"
    "varying vec3 normal;\n"
    "varying vec3 viewer;\n"
    "void main() {\n"
    "  vec3 n = normalize(normal);\n" ENV_LOOKUP "}\n";

const char kNormLitVertex[] = MODEL_VERTEX_HEAD
    "varying vec3 tangent;\n"
    "void main() {\n" MODEL_VERTEX_POSE LIT_VERTEX_TERMS
    "  tangent = gl_NormalMatrix * t;\n"
    "}\n";

const char kNormLitFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "varying vec3 normal;\n"
    "varying vec3 viewer;\n"
    "varying vec3 tangent;\n" FOG_FUNCTION "void main() {\n" MATERIAL_TERMS NORMAL_MAPPED LIGHT_TERMS
    "  vec4 c = (ambient + diffuse * ndl) * texture2D(tex, gl_TexCoord[0].st)\n"
    "      + gl_FrontMaterial.specular * gl_LightSource[0].specular * pow(rdl, gl_FrontMaterial.shininess);\n"
    "  gl_FragColor = fogged(c);\n"
    "}\n";

const char kNormEnvVertex[] = MODEL_VERTEX_HEAD
    "varying vec3 tangent;\n"
    "void main() {\n" MODEL_VERTEX_POSE
    "  tangent = gl_NormalMatrix * t;\n"
    "  gl_FrontColor = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";

const char kNormEnvFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform mat3 envmat;\n"
    "varying vec3 normal;\n"
    "varying vec3 viewer;\n"
    "varying vec3 tangent;\n"
    "void main() {\n" NORMAL_MAPPED ENV_LOOKUP "}\n";

// The specular map's alpha carries the exponent; a full alpha means the
// material's own shininess.
const char kNormSpecLitFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    "varying vec3 normal;\n"
    "varying vec3 viewer;\n"
    "varying vec3 tangent;\n" FOG_FUNCTION "void main() {\n" MATERIAL_TERMS NORMAL_MAPPED LIGHT_TERMS
    "  vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "  float e = s.a * 128.0 + 0.125;\n"
    "  if (e >= 127.875) e = gl_FrontMaterial.shininess;\n"
    "  vec4 c = (ambient + diffuse * ndl) * texture2D(tex, gl_TexCoord[0].st)\n"
    "      + vec4(s.rgb, 1.0) * gl_LightSource[0].specular * pow(rdl, e);\n"
    "  gl_FragColor = fogged(c);\n"
    "}\n";

const char kTerrainNormalsVertex[] = GLSL_HEAD
    "void main() {\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_TexCoord[1] = gl_TextureMatrix[1] * gl_Vertex;\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "}\n";

// A tile's normal turned by the tile's rotation on screen and set into the
// frame of the terrain's own normal underneath.
const char kTerrainNormalsFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D base;\n"
    "void main() {\n"
    "  vec2 r = vec2(dFdx(gl_TexCoord[0].s), -dFdy(gl_TexCoord[0].s));\n"
    "  float rl = length(r);\n"
    "  r = rl > 0.0 ? r / rl : vec2(1.0, 0.0);\n"
    "  vec4 t = texture2D(tex, gl_TexCoord[0].st);\n"
    "  vec3 tn = t.xzy * 2.0 - 1.0;\n"
    "  tn.x = -tn.x;\n"
    "  tn = vec3(tn.x * r.x - tn.z * r.y, tn.y, tn.x * r.y + tn.z * r.x);\n"
    "  vec4 bt = texture2D(base, gl_TexCoord[1].st);\n"
    "  float keep = bt.y;\n"
    "  vec3 by = bt.xyz * 2.0 - 1.0;\n"
    "  by.y = sqrt(max(1.0 - by.x * by.x - by.z * by.z, 0.0));\n"
    "  vec3 bx = vec3(1.0, 0.0, 0.0);\n"
    "  vec3 bz = normalize(cross(bx, by));\n"
    "  bx = normalize(cross(by, bz));\n"
    "  vec3 n = normalize(bx * tn.x + by * tn.y + bz * tn.z);\n"
    "  float hl = length(n.xz);\n"
    "  if (hl > 126.0 / 128.0) n = vec3(n.x, 0.0, n.z) * (126.0 / 128.0) / hl;\n"
    "  gl_FragColor = vec4((n.x + 1.0) * 0.5, keep, (n.z + 1.0) * 0.5, t.a);\n"
    "}\n";

const char kTerrainVertex[] = GLSL_HEAD
    "varying vec3 viewer;\n"
    "void main() {\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
    "  viewer = eye.xyz / eye.w;\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "}\n";

const char kTerrainFragment[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    "varying vec3 viewer;\n" FOG_FUNCTION "void main() {\n" LIGHT_DIRECTION
    "  vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"
    "  vec4 ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;\n"
    "  vec4 nm = texture2D(nmap, gl_TexCoord[0].st);\n"
    "  float len = nm.y;\n"
    "  vec3 n = vec3(nm.x * 2.0 - 1.0, 0.0, nm.z * 2.0 - 1.0);\n"
    "  n.y = sqrt(max(1.0 - n.x * n.x - n.z * n.z, 0.0));\n"
    "  n = normalize(gl_NormalMatrix * n);\n" LIGHT_TERMS
    "  vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "  vec4 c = (ambient + diffuse * ndl * len) * texture2D(tex, gl_TexCoord[0].st)\n"
    "      + s.r * gl_LightSource[0].specular * pow(rdl, s.g * 128.0 + 0.125) * len;\n"
    "  gl_FragColor = fogged(c);\n"
    "}\n";

struct ProgramSource {
  const char *name;
  const char *vertex;
  const char *fragment;
};

const ProgramSource kPrograms[SHADER_SLOTS] = {
    {nullptr, nullptr, nullptr},
    {"lit", kLitVertex, kLitFragment},
    {"env", kEnvVertex, kEnvFragment},
    {"norm_lit", kNormLitVertex, kNormLitFragment},
    {"norm_env", kNormEnvVertex, kNormEnvFragment},
    {"norm_spec_lit", kNormLitVertex, kNormSpecLitFragment},
    {"terrain_normals", kTerrainNormalsVertex, kTerrainNormalsFragment},
    {"terrain", kTerrainVertex, kTerrainFragment},
};

// The model slots, whose programs are built in a plain and a skinned form.
bool has_skinned_form(int slot) { return slot >= SHADER_LIT && slot <= SHADER_NORM_SPEC_LIT; }

enum { PLAIN_FORM, SKINNED_FORM, FORMS };

struct Slot {
  // The plain form: drawn without bones, and all a terrain slot has.
  GLhandleARB program, vertex, fragment;
  // A model slot's skinned form: its own vertex stage before the same
  // fragment stage. 0 in the terrain slots.
  GLhandleARB skinned_program, skinned_vertex;
  int bones_looked_up;
  GLint nbones, bone_c, bone_t, bone_r;  // of the form drawn with bones
};

Slot slots[SHADER_SLOTS];
const char *fragment_override[SHADER_SLOTS];
GLint envmat_location[SHADER_SLOTS][FORMS];
int envmat_looked_up[SHADER_SLOTS];
// The program object in use: one of the current slot's forms.
GLhandleARB bound_program = 0;

// The shader-object entry points, taken from the probe.
struct ShaderCalls {
  PFNGLCREATESHADEROBJECTARBPROC create_shader;
  PFNGLSHADERSOURCEARBPROC source;
  PFNGLCOMPILESHADERARBPROC compile;
  PFNGLCREATEPROGRAMOBJECTARBPROC create_program;
  PFNGLATTACHOBJECTARBPROC attach;
  PFNGLDETACHOBJECTARBPROC detach;
  PFNGLLINKPROGRAMARBPROC link;
  PFNGLUSEPROGRAMOBJECTARBPROC use;
  PFNGLDELETEOBJECTARBPROC destroy;
  PFNGLGETOBJECTPARAMETERIVARBPROC parameter;
  PFNGLGETINFOLOGARBPROC info_log;
  PFNGLGETUNIFORMLOCATIONARBPROC location;
  PFNGLUNIFORM1IARBPROC uniform1i;
  PFNGLUNIFORM3FVARBPROC uniform3fv;
  PFNGLUNIFORMMATRIX3FVARBPROC matrix3fv;
};
ShaderCalls gl;

bool fetch_calls(void) {
  gl.create_shader = (PFNGLCREATESHADEROBJECTARBPROC)gl_entry_point("glCreateShaderObjectARB");
  gl.source = (PFNGLSHADERSOURCEARBPROC)gl_entry_point("glShaderSourceARB");
  gl.compile = (PFNGLCOMPILESHADERARBPROC)gl_entry_point("glCompileShaderARB");
  gl.create_program = (PFNGLCREATEPROGRAMOBJECTARBPROC)gl_entry_point("glCreateProgramObjectARB");
  gl.attach = (PFNGLATTACHOBJECTARBPROC)gl_entry_point("glAttachObjectARB");
  gl.detach = (PFNGLDETACHOBJECTARBPROC)gl_entry_point("glDetachObjectARB");
  gl.link = (PFNGLLINKPROGRAMARBPROC)gl_entry_point("glLinkProgramARB");
  gl.use = (PFNGLUSEPROGRAMOBJECTARBPROC)gl_entry_point("glUseProgramObjectARB");
  gl.destroy = (PFNGLDELETEOBJECTARBPROC)gl_entry_point("glDeleteObjectARB");
  gl.parameter = (PFNGLGETOBJECTPARAMETERIVARBPROC)gl_entry_point("glGetObjectParameterivARB");
  gl.info_log = (PFNGLGETINFOLOGARBPROC)gl_entry_point("glGetInfoLogARB");
  gl.location = (PFNGLGETUNIFORMLOCATIONARBPROC)gl_entry_point("glGetUniformLocationARB");
  gl.uniform1i = (PFNGLUNIFORM1IARBPROC)gl_entry_point("glUniform1iARB");
  gl.uniform3fv = (PFNGLUNIFORM3FVARBPROC)gl_entry_point("glUniform3fvARB");
  gl.matrix3fv = (PFNGLUNIFORMMATRIX3FVARBPROC)gl_entry_point("glUniformMatrix3fvARB");
  void *const *all = (void *const *)&gl;
  for (size_t i = 0; i < sizeof gl / sizeof(void *); i++) {
    if (!all[i]) return false;
  }
  return true;
}

// Logs the object's info log when it has one; 1 when the status is good.
int check_status(GLhandleARB object, GLenum status, const char *what, const char *name) {
  GLint ok = 0, length = 0;
  gl.parameter(object, status, &ok);
  gl.parameter(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  if (length > 1) {
    char *text = (char *)malloc((size_t)length);
    if (text) {
      gl.info_log(object, length, nullptr, text);
      if (text[0]) vorl_log("%s for %s:\n%s\n", what, name, text);
      free(text);
    }
  }
  if (!ok) vorl_log("%s for %s: failed\n", what, name);
  return ok;
}

GLhandleARB compile(GLenum kind, const char *source) {
  GLhandleARB shader = gl.create_shader(kind);
  gl.source(shader, 1, &source, nullptr);
  gl.compile(shader);
  return shader;
}

// The vertex source with SKINNED defined on the line after its "#version".
std::string skinned_source(const char *vertex) {
  std::string source = vertex;
  source.insert(source.find('\n') + 1, "#define SKINNED\n");
  return source;
}

GLhandleARB link(GLhandleARB vertex, GLhandleARB fragment, const char *name) {
  GLhandleARB program = gl.create_program();
  gl.attach(program, vertex);
  gl.attach(program, fragment);
  gl.link(program);
  return check_status(program, GL_OBJECT_LINK_STATUS_ARB, "link status", name) ? program : 0;
}

int build_program(int slot) {
  const ProgramSource &p = kPrograms[slot];
  Slot &s = slots[slot];
  s.vertex = compile(GL_VERTEX_SHADER_ARB, p.vertex);
  if (!check_status(s.vertex, GL_OBJECT_COMPILE_STATUS_ARB, "vertex shader status", p.name)) return 0;
  s.fragment = compile(GL_FRAGMENT_SHADER_ARB, fragment_override[slot] ? fragment_override[slot] : p.fragment);
  if (!check_status(s.fragment, GL_OBJECT_COMPILE_STATUS_ARB, "fragment shader status", p.name)) return 0;
  s.program = link(s.vertex, s.fragment, p.name);
  if (!s.program || !has_skinned_form(slot)) return s.program != 0;
  std::string name = std::string(p.name) + " skinned", source = skinned_source(p.vertex);
  s.skinned_vertex = compile(GL_VERTEX_SHADER_ARB, source.c_str());
  if (!check_status(s.skinned_vertex, GL_OBJECT_COMPILE_STATUS_ARB, "vertex shader status", name.c_str())) return 0;
  s.skinned_program = link(s.skinned_vertex, s.fragment, name.c_str());
  return s.skinned_program != 0;
}

void clear_slots(void) {
  // A build may follow a new context, in which no program is in use.
  bound_program = 0;
  for (int i = 0; i < SHADER_SLOTS; i++) {
    slots[i] = Slot{0, 0, 0, 0, 0, 0, -1, -1, -1, -1};
    envmat_location[i][PLAIN_FORM] = envmat_location[i][SKINNED_FORM] = -1;
    envmat_looked_up[i] = 0;
  }
}

// Detaches a program's stages and destroys it; the stages are destroyed
// apart, as both forms of a slot share its fragment stage.
void delete_program(GLhandleARB program, GLhandleARB vertex, GLhandleARB fragment) {
  if (program && vertex) gl.detach(program, vertex);
  if (program && fragment) gl.detach(program, fragment);
  if (program) gl.destroy(program);
}

void delete_programs(void) {
  if (gl.use) gl.use(0);
  shader_current_slot = 0;
  for (Slot &s : slots) {
    delete_program(s.program, s.vertex, s.fragment);
    delete_program(s.skinned_program, s.skinned_vertex, s.fragment);
    for (GLhandleARB object : {s.vertex, s.skinned_vertex, s.fragment}) {
      if (object) gl.destroy(object);
    }
  }
  clear_slots();
}

bool programs_built(void) { return slots[SHADER_LIT].program != 0; }

void bind(GLhandleARB program) {
  if (program == bound_program) return;
  if (gl.use) gl.use(program);
  bound_program = program;
}

// The current slot's form that carries bones when there are any.
GLhandleARB boned_form(const Slot &s) { return s.skinned_program ? s.skinned_program : s.program; }

// Calls set(program, form) with each of the slot's forms in use in turn.
template <typename Set>
void each_form(int slot, Set set) {
  shader_use(slot);
  const Slot &s = slots[slot];
  set(s.program, PLAIN_FORM);
  if (s.skinned_program) {
    bind(s.skinned_program);
    set(s.skinned_program, SKINNED_FORM);
    bind(s.program);
  }
}

void set_sampler(int slot, const char *name, int unit) {
  each_form(slot, [&](GLhandleARB program, int) {
    GLint location = gl.location(program, name);
    if (location >= 0) gl.uniform1i(location, unit);
  });
  shader_use(SHADER_FIXED);
}

}  // namespace

int shader_build_programs(void) {
  if (!gl_has_vertex_shader || !gl_has_fragment_shader || !fetch_calls()) return 0;
  clear_slots();
  for (int slot = 1; slot < SHADER_SLOTS; slot++) {
    if (!build_program(slot)) {
      delete_programs();
      return 0;
    }
  }
  set_sampler(SHADER_NORM_LIT, "nmap", 1);
  set_sampler(SHADER_NORM_ENV, "nmap", 1);
  set_sampler(SHADER_NORM_SPEC_LIT, "nmap", 1);
  set_sampler(SHADER_NORM_SPEC_LIT, "smap", 2);
  set_sampler(SHADER_TERRAIN_NORMALS, "base", 1);
  set_sampler(SHADER_TERRAIN, "nmap", 1);
  set_sampler(SHADER_TERRAIN, "smap", 2);
  return 1;
}

void shader_fragment_override_for_tests(int slot, const char *source) {
  if (slot > 0 && slot < SHADER_SLOTS) fragment_override[slot] = source;
}

void shader_use(int slot) {
  if (slot < 0 || slot >= SHADER_SLOTS) return;
  // Also back to the plain form from the skinned one of the same slot.
  bind(slots[slot].program);
  if (slot == shader_current_slot) return;
  shader_current_slot = slot;
  shader_switch_count++;
}

void shader_set_env_matrix(const float m[9]) {
  if (!programs_built()) return;
  for (int slot : {SHADER_ENV, SHADER_NORM_ENV}) {
    bool look_up = !envmat_looked_up[slot];
    envmat_looked_up[slot] = 1;
    each_form(slot, [&](GLhandleARB program, int form) {
      GLint &location = envmat_location[slot][form];
      if (look_up) location = gl.location(program, "envmat");
      if (location >= 0) gl.matrix3fv(location, 1, GL_TRUE, m);
    });
  }
  shader_use(SHADER_FIXED);
}

void shader_set_bones(int nbones, const float *centres, const float *translations, const float *rotations) {
  int slot = shader_current_slot;
  if (slot < 1 || slot >= SHADER_SLOTS || !programs_built()) return;
  if (nbones < 0 || nbones > SHADER_MAX_BONES) return;
  Slot &s = slots[slot];
  if (!s.bones_looked_up) {
    GLhandleARB program = boned_form(s);
    s.nbones = gl.location(program, "nbones");
    s.bone_c = gl.location(program, "bone_c");
    s.bone_t = gl.location(program, "bone_t");
    s.bone_r = gl.location(program, "bone_r");
    s.bones_looked_up = 1;
  }
  // Without bones the plain form draws: it has no bone uniforms to set.
  bind(nbones > 0 ? boned_form(s) : s.program);
  if (nbones <= 0) return;
  if (s.nbones >= 0) gl.uniform1i(s.nbones, nbones);
  if (s.bone_c >= 0) gl.uniform3fv(s.bone_c, nbones, centres);
  if (s.bone_t >= 0) gl.uniform3fv(s.bone_t, nbones, translations);
  if (s.bone_r >= 0) gl.matrix3fv(s.bone_r, nbones, GL_FALSE, rotations);
}
