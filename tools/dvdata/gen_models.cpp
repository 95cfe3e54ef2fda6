// The procedural bikes, riders, start gate and statues (ZM models) with the
// colour textures they wear, the texture choices of the bike setup and the
// normal maps the shader programs use.
//
// Every bike part is modelled in the rest pose of the stock geometry and
// moved into the frame of the body that carries it, since the renderer
// places each model at its body. Forward is -z, up is +y.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bike/bike_definition.h"
#include "core/vec.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/mesh_builder.h"
#include "tools/dvdata/track_art.h"

namespace {

// Every colour texture is four flat quarters; a part takes the centre of one.
constexpr int kSkinSide = 64;
constexpr Spot kMain = {0.25f, 0.25f};    // the bike's plastics, the jersey, the helmet, the tyre
constexpr Spot kDark = {0.75f, 0.25f};    // seat, engine cases, pants, visor, hub
constexpr Spot kMetal = {0.25f, 0.75f};   // frame, fork, exhaust, boots, rim
constexpr Spot kAccent = {0.75f, 0.75f};  // graphics stripe, gloves, spokes

struct Rgb {
  uint8_t r, g, b;
};

struct Skin {
  Rgb main, dark, metal, accent;
};

std::string skin_png(const Skin &s) {
  std::vector<uint8_t> rgb((size_t)kSkinSide * kSkinSide * 3);
  for (int y = 0; y < kSkinSide; y++) {
    for (int x = 0; x < kSkinSide; x++) {
      bool right = x >= kSkinSide / 2, low = y >= kSkinSide / 2;
      Rgb c = low ? (right ? s.accent : s.metal) : (right ? s.dark : s.main);
      // A faint grain keeps flat plastic from looking like a hole.
      int grain = ((x * 13 + y * 7) % 5) - 2;
      uint8_t *p = &rgb[((size_t)y * kSkinSide + x) * 3];
      p[0] = (uint8_t)clampi(c.r + grain, 0, 255);
      p[1] = (uint8_t)clampi(c.g + grain, 0, 255);
      p[2] = (uint8_t)clampi(c.b + grain, 0, 255);
    }
  }
  return art_png_rgb(rgb, kSkinSide, kSkinSide);
}

const float kSheen[3] = {0.35f, 0.35f, 0.35f};
const float kMatte[3] = {0.08f, 0.08f, 0.08f};

void write_model(const std::string &name, const std::string &meshes) { data_write(name, meshes); }

std::string zm1(const MeshBuilder &m, float shininess, const float specular[3]) {
  return "ZM1\n" + mesh_zm_text(m, shininess, 1, specular, 0);
}

Vec3 rel(Vec3 p, const float *origin) { return {p.x - origin[0], p.y - origin[1], p.z - origin[2]}; }

// How finely round parts are cut: level 0 is the model drawn near; each
// level up halves the segments of every round part, down to the fewest that
// still read as round at the distance the level is drawn from.
struct Detail {
  int level;
  int cut(int full, int fewest) const { return std::max(fewest, full >> level); }
};
constexpr Detail kFull = {0};

// The levels written beside a model as "<stem>_lod<n>.zm", drawn from 2^n
// feet on at the default model detail: 32 and 64 feet, where a wheel is
// some 27 and 13 pixels across on a 1024-wide screen. Past the second every
// round part is down to its fewest segments.
constexpr int kFirstLodPower = 5;
constexpr int kLodLevels = 2;

// The bike's own parts in rest-pose coordinates of the stock geometry.
struct BikeModels {
  std::string frame, side_plates, fork_upper, fork_lower, swingarm, front_plate;
};

BikeModels bike_part_models(const BikeDefinition &d, Detail detail) {
  const float *chassis = d.chassis_position, *head = d.steering_head, *bottom = d.fork_bottom;
  const float *arm = d.swingarm_position, *pivot = d.swingarm_pivot;
  BikeModels out;
  const int round = detail.cut(8, 3), thin = detail.cut(6, 3);

  MeshBuilder frame;
  auto c = [&](Vec3 p) { return rel(p, chassis); };
  mesh_box(&frame, c({0, 2.78f, 2.7f}), {0.78f, 0.5f, 1.1f}, kMain);          // tank and shrouds
  mesh_box(&frame, c({0.44f, 2.45f, 2.35f}), {0.08f, 0.65f, 0.8f}, kAccent);  // shroud graphics
  mesh_box(&frame, c({-0.44f, 2.45f, 2.35f}), {0.08f, 0.65f, 0.8f}, kAccent);
  mesh_box(&frame, c({0, 2.92f, 4.05f}), {0.55f, 0.16f, 1.9f}, kDark);  // seat
  mesh_box(&frame, c({0, 2.8f, 5.55f}), {0.5f, 0.08f, 1.3f}, kMain);    // rear fender
  mesh_box(&frame, c({0, 1.72f, 3.3f}), {0.62f, 0.85f, 1.05f}, kDark);  // engine
  mesh_box(&frame, c({0, 2.1f, 2.55f}), {0.7f, 0.6f, 0.12f}, kMetal);   // radiator face
  for (float x : {-0.22f, 0.22f}) {
    mesh_tube(&frame, c({x, head[1] - 0.1f, head[2] + 0.1f}), c({x, 1.3f, 2.75f}), 0.07f, round, kMetal);
    mesh_tube(&frame, c({x, head[1] - 0.05f, head[2] + 0.15f}), c({x, 2.55f, 4.3f}), 0.07f, round, kMetal);
    mesh_tube(&frame, c({x, 2.55f, 4.3f}), c({x, 2.75f, 5.6f}), 0.05f, thin, kMetal);
  }
  mesh_tube(&frame, c({0, 1.55f, 4.25f}), c({0, 2.5f, 3.95f}), 0.11f, round, kAccent);      // shock
  mesh_tube(&frame, c({0.36f, 1.9f, 2.6f}), c({0.4f, 1.45f, 3.4f}), 0.09f, round, kMetal);  // header pipe
  mesh_tube(&frame, c({0.4f, 1.45f, 3.4f}), c({0.38f, 2.6f, 5.5f}), 0.12f, round, kMetal);  // silencer
  out.frame = zm1(frame, 24, kSheen);

  MeshBuilder sides;
  for (float x : {-0.3f, 0.3f}) mesh_box(&sides, c({x, 2.55f, 4.85f}), {0.04f, 0.5f, 0.7f}, kMain, true);
  out.side_plates = zm1(sides, 8, kMatte);

  // The fork leans along the steering axis; the tubes follow it.
  Vec3 rake = {0, head[1] - bottom[1], head[2] - bottom[2]};
  float rake_length = std::sqrt(rake.y * rake.y + rake.z * rake.z);
  rake = {0, rake.y / rake_length, rake.z / rake_length};
  auto along = [&](float s, float x) { return Vec3{x, bottom[1] + rake.y * s, bottom[2] + rake.z * s}; };
  MeshBuilder upper;
  auto h = [&](Vec3 p) { return rel(p, head); };
  float spacing = d.fork_spacing * 0.5f;
  for (float x : {-spacing, spacing}) mesh_tube(&upper, h(along(0.55f, x)), h(along(1.55f, x)), 0.1f, round, kMetal);
  mesh_box(&upper, h(along(1.35f, 0)), {2 * spacing + 0.3f, 0.12f, 0.35f}, kDark);  // triple clamp
  mesh_tube(&upper, h(along(1.4f, 0)), h({0, head[1] + d.left_grip[1], head[2] + d.left_grip[2]}), 0.06f, thin, kMetal);
  mesh_tube(&upper, h({d.left_grip[0], head[1] + d.left_grip[1], head[2] + d.left_grip[2]}),
            h({d.right_grip[0], head[1] + d.right_grip[1], head[2] + d.right_grip[2]}), 0.055f, round, kMetal);
  for (float x : {d.left_grip[0], d.right_grip[0]}) {
    float inner = x < 0 ? x + 0.35f : x - 0.35f;
    mesh_tube(&upper, h({x, head[1] + d.left_grip[1], head[2] + d.left_grip[2]}),
              h({inner, head[1] + d.left_grip[1], head[2] + d.left_grip[2]}), 0.08f, round, kDark);
  }
  mesh_box(&upper, h({0, d.front_wheel.axle[1] + 1.25f, d.front_wheel.axle[2] - 0.15f}), {0.38f, 0.06f, 1.4f},
           kMain);  // front fender
  out.fork_upper = zm1(upper, 32, kSheen);

  MeshBuilder lower;
  auto b = [&](Vec3 p) { return rel(p, bottom); };
  for (float x : {-spacing, spacing}) {
    mesh_tube(&lower, b(along(0.75f, x)), b({x, d.front_wheel.axle[1], d.front_wheel.axle[2]}), 0.125f, round, kDark);
  }
  out.fork_lower = zm1(lower, 16, kSheen);

  MeshBuilder swing;
  auto s = [&](Vec3 p) { return rel(p, arm); };
  const float *axle = d.rear_wheel.axle;
  for (float x : {-0.36f, 0.36f}) {
    mesh_tube(&swing, s({x, pivot[1], pivot[2]}), s({x, axle[1], axle[2]}), 0.085f, round, kMetal);
  }
  mesh_box(&swing, s({0, pivot[1] - 0.05f, pivot[2] + 0.3f}), {0.8f, 0.18f, 0.25f}, kMetal);
  mesh_tube(&swing, s({0.42f, axle[1], axle[2] - 0.9f}), s({0.42f, axle[1] + 0.1f, axle[2]}), 0.05f, thin, kDark);
  out.swingarm = zm1(swing, 16, kSheen);

  MeshBuilder plate;
  mesh_box(&plate, h({0, head[1] - 0.05f, head[2] - 0.32f}), {0.72f, 0.62f, 0.04f}, kMain, true);
  out.front_plate = zm1(plate, 8, kMatte);
  return out;
}

// A wheel in its own frame: tyre, rim, hub and two sets of spokes, axis x.
// Spokes a pixel wide or less are left out of the distant levels.
std::string wheel_model(float ring_radius, float tube_radius, Detail detail) {
  const int around = detail.cut(32, 8);
  MeshBuilder tyre;
  mesh_ring(&tyre, {0, 0, 0}, {1, 0, 0}, ring_radius, tube_radius, around, detail.cut(10, 4), kMain);
  MeshBuilder metal;
  float rim = ring_radius - tube_radius * 0.75f;
  mesh_ring(&metal, {0, 0, 0}, {1, 0, 0}, rim, 0.05f, around, detail.cut(6, 3), kMetal);
  mesh_tube(&metal, {-0.22f, 0, 0}, {0.22f, 0, 0}, 0.16f, detail.cut(10, 4), kDark);
  const int spokes = detail.level < 2 ? 16 : 0;
  for (int i = 0; i < spokes; i++) {
    float angle = (float)TWO_PI * (float)i / 16;
    float x = (i & 1) ? 0.16f : -0.16f;
    mesh_tube(&metal, {x, 0.15f * std::cos(angle), 0.15f * std::sin(angle)},
              {x * 0.3f, rim * std::cos(angle + 0.3f), rim * std::sin(angle + 0.3f)}, 0.018f, detail.cut(4, 3), kAccent,
              false);
  }
  return "ZM1\n" + mesh_zm_text(tyre, 2, 1, kMatte, 0) + mesh_zm_text(metal, 48, 1, kSheen, 0);
}

enum {
  BONE_LEFT_FOREARM,
  BONE_RIGHT_FOREARM,
  BONE_LEFT_UPPER_ARM,
  BONE_RIGHT_UPPER_ARM,
  BONE_LEFT_SHIN,
  BONE_RIGHT_SHIN,
  BONE_LEFT_THIGH,
  BONE_RIGHT_THIGH,
  BONE_TORSO,
  RIDER_BONES,
};

// The rider in the bind pose of the joint-point table: arms straight out
// along x at the shoulders, legs straight down from the hips.
std::string rider_body(const BikeDefinition &d, bool with_torso, Detail detail) {
  const float(*joint)[3] = d.joint_points;
  float shoulder_y = joint[BONE_LEFT_UPPER_ARM][1], hip_y = joint[BONE_LEFT_THIGH][1];
  float knee_y = joint[BONE_LEFT_SHIN][1], foot_y = knee_y - d.shin;
  const int round = detail.cut(8, 3);
  MeshBuilder m;
  if (with_torso) {
    m.bone = BONE_TORSO;
    mesh_box(&m, {0, (shoulder_y + hip_y) * 0.5f + 0.05f, 0.01f}, {0.95f, shoulder_y - hip_y + 0.2f, 0.55f}, kMain);
    mesh_box(&m, {0, hip_y + 0.05f, 0.01f}, {0.85f, 0.35f, 0.6f}, kDark);                        // pants top
    mesh_tube(&m, {0, shoulder_y, 0.01f}, {0, shoulder_y + 0.25f, 0.01f}, 0.14f, round, kMain);  // neck
  }
  for (int side = 0; side < 2; side++) {
    float sign = side ? 1.0f : -1.0f;
    m.bone = side ? BONE_RIGHT_UPPER_ARM : BONE_LEFT_UPPER_ARM;
    mesh_tube(&m, {sign * 0.42f, shoulder_y, 0.01f}, {sign * std::fabs(joint[BONE_LEFT_FOREARM][0]), shoulder_y, 0.01f},
              0.15f, round, kMain);
    m.bone = side ? BONE_RIGHT_FOREARM : BONE_LEFT_FOREARM;
    float elbow = std::fabs(joint[BONE_LEFT_FOREARM][0]), wrist = elbow + d.forearm;
    mesh_tube(&m, {sign * elbow, shoulder_y, 0.01f}, {sign * (wrist - 0.1f), shoulder_y, 0.01f}, 0.13f, round, kMain);
    mesh_ball(&m, {sign * wrist, shoulder_y, 0.01f}, {0.14f, 0.12f, 0.12f}, detail.cut(8, 4), detail.cut(5, 3),
              kAccent);  // glove
    float hip_x = sign * std::fabs(joint[BONE_LEFT_THIGH][0]);
    m.bone = side ? BONE_RIGHT_THIGH : BONE_LEFT_THIGH;
    mesh_tube(&m, {hip_x, hip_y, 0.01f}, {hip_x, knee_y, 0.01f}, 0.21f, round, kDark);
    m.bone = side ? BONE_RIGHT_SHIN : BONE_LEFT_SHIN;
    mesh_tube(&m, {hip_x, knee_y, 0.01f}, {hip_x, foot_y + 0.75f, 0.01f}, 0.17f, round, kDark);
    mesh_box(&m, {hip_x, foot_y + 0.4f, -0.05f}, {0.32f, 0.8f, 0.5f}, kMetal);  // boot
  }
  return "ZM2\n" + std::to_string(RIDER_BONES) + " rider\n" + mesh_zm_text(m, 6, 1, kMatte, RIDER_BONES);
}

// The number on the rider's back, bent with the torso.
std::string rider_plate(const BikeDefinition &d) {
  const float(*joint)[3] = d.joint_points;
  float shoulder_y = joint[BONE_LEFT_UPPER_ARM][1], hip_y = joint[BONE_LEFT_THIGH][1];
  MeshBuilder m;
  m.bone = BONE_TORSO;
  mesh_box(&m, {0, (shoulder_y + hip_y) * 0.5f + 0.25f, 0.3f}, {0.6f, 0.55f, 0.03f}, kMain, true);
  return "ZM2\n" + std::to_string(RIDER_BONES) + " rider\n" + mesh_zm_text(m, 4, 1, kMatte, RIDER_BONES);
}

// A helmet looking along -z: shell, visor peak, goggles and chin bar.
std::string rider_head(Detail detail) {
  MeshBuilder shell;
  mesh_ball(&shell, {0, 0, 0}, {0.5f, 0.55f, 0.6f}, detail.cut(14, 6), detail.cut(9, 4), kMain);
  mesh_box(&shell, {0, 0.38f, -0.62f}, {0.7f, 0.06f, 0.45f}, kAccent);  // peak
  mesh_box(&shell, {0, -0.32f, -0.5f}, {0.45f, 0.3f, 0.25f}, kMain);    // chin bar
  MeshBuilder goggles;
  mesh_box(&goggles, {0, 0.05f, -0.55f}, {0.62f, 0.22f, 0.12f}, kDark);
  return "ZM1\n" + mesh_zm_text(shell, 40, 1, kSheen, 0) + mesh_zm_text(goggles, 80, 1, kSheen, 0);
}

// The starting gate's flap, hinged on its x axis, lying toward +z.
std::string start_gate(void) {
  MeshBuilder m;
  mesh_box(&m, {0, 0.06f, 1.35f}, {2.6f, 0.12f, 2.7f}, kMain);
  for (float x : {-1.2f, 1.2f}) mesh_tube(&m, {x, 0.06f, 0}, {x, 0.06f, 2.7f}, 0.08f, 6, kMain);
  return zm1(m, 12, kSheen);
}

std::string hay_bale(void) {
  MeshBuilder m;
  mesh_box_wrapped(&m, {0, 1, 0}, {4, 2, 2});
  return zm1(m, 1, kMatte);
}

// Stacks line the course, so a field's view holds several far off: their
// rings get the distant levels a wheel gets.
std::string tyre_stack(Detail detail) {
  MeshBuilder m;
  const int around = detail.cut(20, 8), sides = detail.cut(8, 4);
  for (float y : {0.35f, 1.0f, 1.65f, 2.3f}) {
    mesh_ring(&m, {0, y, 0}, {0, 1, 0}, 0.95f, 0.33f, around, sides, kMain, true);
  }
  return zm1(m, 4, kMatte);
}

// A flat normal map with a knobbly band, for the tyres.
std::string tread_normal_map(void) {
  std::vector<uint8_t> rgb((size_t)kSkinSide * kSkinSide * 3);
  for (int y = 0; y < kSkinSide; y++) {
    for (int x = 0; x < kSkinSide; x++) {
      uint8_t *p = &rgb[((size_t)y * kSkinSide + x) * 3];
      bool knob = y < kSkinSide / 2 && x < kSkinSide / 2 && ((x / 4 + y / 4) & 1);
      p[0] = knob ? 160 : 128;
      p[1] = knob ? 160 : 128;
      p[2] = knob ? 220 : 255;
    }
  }
  return art_png_rgb(rgb, kSkinSide, kSkinSide);
}

// The brand colours a stem's name asks for.
Rgb brand_colour(const std::string &stem) {
  if (stem.find("crf") == 0 || stem.find("cr") == 0) return {200, 24, 30};
  if (stem.find("kx") == 0) return {70, 180, 40};
  if (stem.find("rm") == 0) return {235, 205, 20};
  if (stem.find("yz") == 0) return {20, 60, 170};
  return {240, 110, 10};  // the orange ones
}

Skin bike_skin(Rgb main) { return {main, {22, 22, 24}, {170, 172, 178}, {240, 240, 240}}; }

// Plate colours in the bike texture's side file, as the bike creation reads
// them.
std::string plate_info(const std::string &stem) {
  bool yellow_plates = stem.find("rm") == 0;
  return yellow_plates ? "[numberbackground:0.95,0.85,0.1][numberforeground:0,0,0]"
                       : "[numberbackground:1,1,1][numberforeground:0,0,0]";
}

void bike_texture(const std::string &name, const std::string &stem, Rgb main) {
  data_write(name + ".png", skin_png(bike_skin(main)));
  data_write(name + ".png.info", plate_info(stem));
}

// The stem of a model file name "@<stem>_frame.zm".
std::string stem_of(const char *frame_model) {
  std::string s = frame_model + 1;
  return s.substr(0, s.size() - std::string("_frame.zm").size());
}

// The lower-detail levels of one model, beside "<stem>.zm".
void write_levels(const std::string &stem, const std::function<std::string(Detail)> &model_at) {
  for (int level = 1; level <= kLodLevels; level++) {
    int power = kFirstLodPower + level - 1;
    write_model(stem + "_lod" + std::to_string(power) + ".zm", model_at(Detail{level}));
  }
}

}  // namespace

void gen_models(void) {
  const BikeDefinition &first = *bike_definitions[0];
  std::set<std::string> stems, textures;
  for (int i = 0; i < BIKE_DEFINITION_COUNT; i++) {
    const BikeDefinition &d = *bike_definitions[i];
    std::string stem = stem_of(d.frame_model);
    if (stems.insert(stem).second) {
      BikeModels m = bike_part_models(d, kFull);
      write_model(stem + "_frame.zm", m.frame);
      write_model(stem + "_side_plates.zm", m.side_plates);
      write_model(stem + "_fork_upper.zm", m.fork_upper);
      write_model(stem + "_fork_lower.zm", m.fork_lower);
      write_model(stem + "_swingarm.zm", m.swingarm);
      write_model(stem + "_front_plate.zm", m.front_plate);
      // The plates are flat boxes already: only the round parts get levels.
      write_levels(stem + "_frame", [&](Detail l) { return bike_part_models(d, l).frame; });
      write_levels(stem + "_fork_upper", [&](Detail l) { return bike_part_models(d, l).fork_upper; });
      write_levels(stem + "_fork_lower", [&](Detail l) { return bike_part_models(d, l).fork_lower; });
      write_levels(stem + "_swingarm", [&](Detail l) { return bike_part_models(d, l).swingarm; });
    }
    std::string texture = std::string(d.bike_texture + 1);
    texture = texture.substr(0, texture.size() - 4);
    if (textures.insert(texture).second) bike_texture(texture, texture, brand_colour(texture));
  }

  auto front = [&](Detail l) { return wheel_model(first.front_wheel.ring_radius, first.front_wheel.tube_radius, l); };
  auto rear = [&](Detail l) { return wheel_model(first.rear_wheel.ring_radius, first.rear_wheel.tube_radius, l); };
  auto body_at = [&](Detail l) { return rider_body(first, true, l); };
  write_model("front_wheel.zm", front(kFull));
  write_model("rear_wheel.zm", rear(kFull));
  write_model("rider_body.zm", body_at(kFull));
  // The first-person body is only ever drawn at the viewer's own eye.
  write_model("rider_body_fp.zm", rider_body(first, false, kFull));
  write_model("rider_plate.zm", rider_plate(first));
  write_model("rider_head.zm", rider_head(kFull));
  write_levels("front_wheel", front);
  write_levels("rear_wheel", rear);
  write_levels("rider_body", body_at);
  write_levels("rider_head", rider_head);
  write_model("startgate.zm", start_gate());

  const Skin wheels = {{28, 28, 30}, {60, 60, 64}, {190, 190, 196}, {210, 210, 215}};
  const Skin body = {{230, 230, 235}, {40, 40, 60}, {30, 30, 30}, {220, 30, 30}};
  const Skin head = {{240, 240, 240}, {20, 20, 20}, {200, 200, 200}, {220, 30, 30}};
  data_write("wheels.png", skin_png(wheels));
  data_write("wheels_norm.png", tread_normal_map());
  data_write("rider_body.png", skin_png(body));
  data_write("rider_head.png", skin_png(head));
  std::vector<uint8_t> white((size_t)8 * 8 * 3, 255);
  data_write("colors/white.png", art_png_rgb(white, 8, 8));

  // The choices of the bike setup, and the alternatives the robot riders
  // wear: "<prefix>-<name>.png" with no second dash, so they wear the
  // stock models.
  const struct {
    const char *name;
    Rgb main, accent;
  } looks[] = {
      {"alt1", {20, 20, 24}, {250, 200, 0}},
      {"alt2", {245, 245, 245}, {20, 90, 200}},
      {"alt3", {120, 20, 140}, {240, 240, 240}},
  };
  for (const auto &look : looks) {
    std::string n = look.name;
    data_write("rider_body-" + n + ".png", skin_png({look.main, {40, 40, 60}, {30, 30, 30}, look.accent}));
    data_write("rider_head-" + n + ".png", skin_png({look.accent, {20, 20, 20}, {200, 200, 200}, look.main}));
    if (n != "alt3")
      data_write("wheels-" + n + ".png", skin_png({{28, 28, 30}, {60, 60, 64}, look.accent, look.accent}));
  }
  const char *const robot_models[] = {"kx125",  "yz125",  "cr125",  "rm125",          "crf250",
                                      "kx250f", "rmz250", "yz250f", "yz250f_se(2006)"};
  for (const char *model : robot_models) {
    Rgb brand = brand_colour(model);
    bike_texture(std::string(model) + "-alt1", model, {brand.g, brand.b, brand.r});
    bike_texture(std::string(model) + "-alt2", model, {255, 255, 255});
  }
  // A team look for every stock texture, and a classic one under the short
  // name ("crf450" for "crf450v2011") the older models' choices list.
  std::set<std::string> looks_done;
  for (int i = 0; i < BIKE_DEFINITION_COUNT; i++) {
    std::string texture = std::string(bike_definitions[i]->bike_texture + 1);
    texture = texture.substr(0, texture.size() - 4);
    Rgb brand = brand_colour(texture);
    if (looks_done.insert(texture).second) {
      bike_texture(texture + "-team", texture,
                   {(uint8_t)(brand.r / 2), (uint8_t)(brand.g / 2), (uint8_t)(brand.b / 2)});
    }
    size_t year = texture.rfind('v');
    if (year == std::string::npos || year == 0 || texture.size() - year != 5) continue;
    std::string short_name = texture.substr(0, year);
    if (looks_done.insert(short_name).second) {
      bike_texture(short_name + "-classic", texture, {brand.r, (uint8_t)(brand.g / 2 + 100), brand.b});
    }
  }
}

void track_statue_models(const std::string &folder) {
  write_model(folder + "/haybale.zm", hay_bale());
  write_model(folder + "/tyres.zm", tyre_stack(kFull));
  write_levels(folder + "/tyres", tyre_stack);
}
