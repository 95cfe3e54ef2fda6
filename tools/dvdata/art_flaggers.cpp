// The flagger pictures: one person drawn front-on in a pose per state, with
// the board or flag of that state, cut out of a clear picture. The flag and
// the board are drawn large, since the rider reads them from the gate or at
// speed, not the face.
#include <cmath>

#include "tools/dvdata/art.h"
#include "tools/dvdata/art_canvas.h"

namespace {

// The flags wave out to the side: the picture is as wide as it is tall.
const int kWidth = 256, kHeight = 256;
const float kMiddle = 128, kShoulderY = 104, kHipY = 160, kFootY = 250;

const ArtColour kSkin = {224, 178, 140, 255};
const ArtColour kBlack = {24, 24, 28, 255};
const ArtColour kWhite = {246, 246, 240, 255};

enum Prop { PROP_NONE, PROP_BOARD, PROP_BOARD_EDGE, PROP_FLAG, PROP_FURLED };
enum Cloth { CLOTH_WHITE, CLOTH_CHEQUER, CLOTH_YELLOW, CLOTH_GREEN };

struct Pose {
  ArtPoint hands[2];  // image left, image right
  ArtPoint feet[2];
  float elbow_out[2];  // how far each elbow bows away from the body
  ArtColour shirt, vest, trousers, cap;
  Prop prop;
  int prop_hand;           // the hand holding a flag
  const char *board_text;  // on a board held in both hands
  Cloth cloth;
};

ArtColour lit(ArtColour c, float x, float left, float right) {
  // The sun of the tracks stands to the east: the right of the picture seen
  // from the course is a little lighter.
  float t = right > left ? (x - left) / (right - left) : 0.5f;
  return art_shade(c, 0.82f + 0.3f * t);
}

void draw_limb(ArtCanvas *canvas, ArtPoint from, ArtPoint to, float bow, float r0, float r1, ArtColour colour) {
  float mx = (from.x + to.x) / 2, my = (from.y + to.y) / 2;
  float dx = to.x - from.x, dy = to.y - from.y, l = std::sqrt(dx * dx + dy * dy);
  if (l > 0) mx += -dy / l * bow, my += dx / l * bow;
  auto shaded = [colour](float x, float) { return lit(colour, x, kMiddle - 40, kMiddle + 40); };
  art_stroke(canvas, from.x, from.y, mx, my, r0, shaded);
  art_stroke(canvas, mx, my, to.x, to.y, r1, shaded);
}

ArtColour cloth_colour(Cloth cloth, float u, float v) {
  switch (cloth) {
    case CLOTH_CHEQUER: return ((int)(u * 5) + (int)(v * 4)) & 1 ? kBlack : kWhite;
    case CLOTH_YELLOW: return {250, 214, 20, 255};
    case CLOTH_GREEN: return {30, 160, 60, 255};
    case CLOTH_WHITE: break;
  }
  return kWhite;
}

// A flag flying from the top of a pole held in one hand, the cloth rippling
// out to the side the pole leans to.
void draw_flag(ArtCanvas *canvas, ArtPoint hand, float lean, Cloth cloth) {
  const float pole = 60;
  ArtPoint top = {hand.x + lean * pole * 0.5f, hand.y - pole * 0.87f};
  art_stroke(canvas, hand.x, hand.y + 6, top.x, top.y, 1.8f, art_flat({120, 90, 60, 255}));
  float side = lean >= 0 ? 1.0f : -1.0f, cloth_w = 90, cloth_h = 62;
  auto wave = [=](float u) { return 5.0f * std::sin(u * 6.0f) * u; };
  art_paint(
      canvas, std::fmin(top.x, top.x + side * cloth_w), top.y - 8, std::fmax(top.x, top.x + side * cloth_w),
      top.y + cloth_h + 8,
      [=](float x, float y) {
        float u = (x - top.x) * side / cloth_w;
        if (u < 0 || u > 1) return false;
        float v = (y - top.y - wave(u) - u * 6) / cloth_h;
        return v >= 0 && v <= 1;
      },
      [=](float x, float y) {
        float u = (x - top.x) * side / cloth_w;
        float v = (y - top.y - wave(u) - u * 6) / cloth_h;
        // Folds: the slope of the ripple darkens or lights the cloth.
        float fold = std::cos(u * 6.0f);
        ArtColour c = cloth_colour(cloth, u, v);
        ArtColour edge = cloth == CLOTH_CHEQUER ? c : art_shade(c, 0.55f);
        if (cloth != CLOTH_CHEQUER && (u > 0.96f || v < 0.04f || v > 0.96f)) c = edge;
        return art_shade(c, 0.86f + 0.14f * fold);
      });
}

// A flag rolled round its pole, held pointing down and out.
void draw_furled(ArtCanvas *canvas, ArtPoint hand, float side, Cloth cloth) {
  ArtPoint tip = {hand.x + side * 22, hand.y + 62};
  art_stroke(canvas, hand.x - side * 3, hand.y - 8, tip.x, tip.y, 1.8f, art_flat({120, 90, 60, 255}));
  art_polygon(canvas, {{hand.x, hand.y + 6}, {hand.x + side * 9, hand.y + 8}, {tip.x - side * 1, tip.y - 10}},
              [cloth](float x, float y) { return art_shade(cloth_colour(cloth, x / 10, y / 10), 0.9f); });
}

// A board held up in both hands, with its lettering.
void draw_board(ArtCanvas *canvas, const Pose &pose, bool edge_on) {
  float cx = (pose.hands[0].x + pose.hands[1].x) / 2, cy = (pose.hands[0].y + pose.hands[1].y) / 2;
  if (edge_on) {
    art_rect(canvas, cx - 3, cy - 24, cx + 3, cy + 24, art_flat({200, 200, 196, 255}));
    art_rect(canvas, cx - 3, cy - 24, cx - 1, cy + 24, art_flat({150, 150, 146, 255}));
    return;
  }
  const float w = 80, h = 56;
  art_rect(canvas, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, art_flat({30, 30, 34, 255}));
  art_rect(canvas, cx - w / 2 + 3, cy - h / 2 + 3, cx + w / 2 - 3, cy + h / 2 - 3, art_flat(kWhite));
  art_text(canvas, pose.board_text, cx - w / 2 + 7, cy - h / 2 + 7, cx + w / 2 - 7, cy + h / 2 - 7, kBlack, true);
}

std::string paint(const Pose &pose) {
  ArtCanvas canvas = art_canvas(kWidth, kHeight);
  // Legs and boots.
  for (int side = 0; side < 2; side++) {
    float hip_x = kMiddle + (side ? 9.0f : -9.0f);
    draw_limb(&canvas, {hip_x, kHipY}, pose.feet[side], 0, 9, 7.5f, pose.trousers);
    art_ellipse(&canvas, pose.feet[side].x + (side ? 3.0f : -3.0f), pose.feet[side].y + 1, 9, 4.5f,
                art_flat({40, 30, 24, 255}));
  }
  // Body: shirt, then the vest over it with a reflective band.
  auto torso = [](float x, float y) {
    float t = (y - kShoulderY) / (kHipY - kShoulderY);
    float half = 21 - 5 * t;
    return std::fabs(x - kMiddle) <= half && y >= kShoulderY - 4 && y <= kHipY + 4;
  };
  art_paint(&canvas, kMiddle - 24, kShoulderY - 6, kMiddle + 24, kHipY + 6, torso,
            [&](float x, float) { return lit(pose.shirt, x, kMiddle - 22, kMiddle + 22); });
  art_paint(
      &canvas, kMiddle - 24, kShoulderY - 2, kMiddle + 24, kHipY + 4,
      // A V at the neck shows the shirt.
      [&](float x, float y) { return torso(x, y) && std::fabs(x - kMiddle) > (kShoulderY + 18 - y) * 0.45f; },
      [&](float x, float y) {
        if (y > kHipY - 26 && y < kHipY - 18) return ArtColour{215, 218, 222, 255};
        return lit(pose.vest, x, kMiddle - 22, kMiddle + 22);
      });
  // Arms, then the head over the collar.
  for (int side = 0; side < 2; side++) {
    ArtPoint shoulder = {kMiddle + (side ? 18.0f : -18.0f), kShoulderY + 4};
    float bow = side ? -pose.elbow_out[side] : pose.elbow_out[side];
    draw_limb(&canvas, shoulder, pose.hands[side], bow, 6.5f, 5.5f, pose.shirt);
    art_ellipse(&canvas, pose.hands[side].x, pose.hands[side].y, 5.5f, 5.5f, art_flat(kSkin));
  }
  art_rect(&canvas, kMiddle - 5, kShoulderY - 14, kMiddle + 5, kShoulderY, art_flat(art_shade(kSkin, 0.85f)));
  art_ellipse(&canvas, kMiddle, kShoulderY - 26, 13, 15,
              [](float x, float) { return lit(kSkin, x, kMiddle - 13, kMiddle + 13); });
  art_ellipse(&canvas, kMiddle - 5, kShoulderY - 26, 1.6f, 1.8f, art_flat({40, 30, 30, 255}));
  art_ellipse(&canvas, kMiddle + 5, kShoulderY - 26, 1.6f, 1.8f, art_flat({40, 30, 30, 255}));
  // A cap and its peak.
  art_paint(
      &canvas, kMiddle - 15, kShoulderY - 44, kMiddle + 15, kShoulderY - 30,
      [](float x, float y) {
        float u = (x - kMiddle) / 14, v = (y - (kShoulderY - 30)) / 13;
        return u * u + v * v <= 1 && y <= kShoulderY - 31;
      },
      art_flat(pose.cap));
  art_ellipse(&canvas, kMiddle, kShoulderY - 31, 17, 3, art_flat(art_shade(pose.cap, 0.75f)));

  switch (pose.prop) {
    case PROP_BOARD: draw_board(&canvas, pose, false); break;
    case PROP_BOARD_EDGE: draw_board(&canvas, pose, true); break;
    case PROP_FLAG: draw_flag(&canvas, pose.hands[pose.prop_hand], pose.prop_hand ? 0.3f : -0.3f, pose.cloth); break;
    case PROP_FURLED:
      draw_furled(&canvas, pose.hands[pose.prop_hand], pose.prop_hand ? 1.0f : -1.0f, pose.cloth);
      break;
    case PROP_NONE: break;
  }
  return art_cut_out_png(&canvas);
}

const ArtColour kOrangeVest = {250, 120, 20, 255}, kYellowVest = {214, 236, 40, 255};
const ArtColour kNavy = {36, 44, 80, 255}, kDenim = {58, 78, 120, 255}, kRed = {200, 36, 36, 255};

// Hands and feet of the poses, in picture pixels.
const ArtPoint kStand[2] = {{kMiddle - 12, kFootY - 4}, {kMiddle + 12, kFootY - 4}};
const ArtPoint kStride[2] = {{kMiddle - 26, kFootY - 4}, {kMiddle + 22, kFootY - 8}};
const ArtPoint kHandsDown[2] = {{kMiddle - 28, kHipY + 8}, {kMiddle + 28, kHipY + 8}};
const ArtPoint kHandsOverhead[2] = {{kMiddle - 26, kShoulderY - 56}, {kMiddle + 26, kShoulderY - 56}};

Pose pose_of(ArtFlagger flagger) {
  Pose starter = {{kHandsOverhead[0], kHandsOverhead[1]},
                  {kStand[0], kStand[1]},
                  {6, 6},
                  {240, 240, 236, 255},
                  kOrangeVest,
                  kNavy,
                  kNavy,
                  PROP_BOARD,
                  1,
                  "30",
                  CLOTH_GREEN};
  Pose finish = starter;
  finish.shirt = kBlack;
  finish.vest = {250, 250, 250, 255};
  finish.trousers = kBlack;
  finish.cap = kRed;
  finish.hands[0] = kHandsDown[0];
  finish.hands[1] = kHandsDown[1];
  finish.prop = PROP_FURLED;
  finish.cloth = CLOTH_CHEQUER;
  Pose marshal = finish;
  marshal.shirt = {90, 110, 70, 255};
  marshal.vest = kYellowVest;
  marshal.trousers = kDenim;
  marshal.cap = {30, 30, 30, 255};
  marshal.cloth = CLOTH_YELLOW;

  Pose p = starter;
  switch (flagger) {
    case ART_STARTER_BOARD_UP: break;
    case ART_STARTER_BOARD_TURNED:
      p.hands[0] = {kMiddle + 18, kShoulderY - 34};
      p.hands[1] = {kMiddle + 30, kShoulderY - 34};
      p.prop = PROP_BOARD_EDGE;
      break;
    case ART_STARTER_BOARD_DOWN:
      p.hands[0] = kHandsDown[0];
      p.hands[1] = {kMiddle + 24, kShoulderY + 34};
      p.prop = PROP_BOARD_EDGE;
      p.elbow_out[1] = 10;
      break;
    case ART_STARTER_WALKING:
      p.feet[0] = kStride[0];
      p.feet[1] = kStride[1];
      p.hands[0] = {kMiddle - 20, kHipY + 6};
      p.hands[1] = {kMiddle + 34, kHipY - 2};
      p.prop = PROP_NONE;
      break;
    case ART_STARTER_ASIDE:
      p.hands[0] = kHandsDown[0];
      p.hands[1] = kHandsDown[1];
      p.prop = PROP_NONE;
      break;
    case ART_FINISH_WAITING: p = finish; break;
    case ART_FINISH_HALFWAY:
      p = finish;
      p.hands[0] = {kMiddle - 24, kShoulderY - 50};
      p.hands[1] = {kMiddle + 24, kShoulderY - 50};
      p.prop = PROP_BOARD;
      p.board_text = "\xC2\xBD";  // one half
      break;
    case ART_FINISH_LAST_LAP:
    case ART_FINISH_CHEQUER:
      p = finish;
      p.hands[1] = {kMiddle + 26, kShoulderY - 38};
      p.elbow_out[1] = 8;
      p.prop = PROP_FLAG;
      p.cloth = flagger == ART_FINISH_LAST_LAP ? CLOTH_WHITE : CLOTH_CHEQUER;
      break;
    case ART_MARSHAL: p = marshal; break;
    case ART_MARSHAL_ALERT:
      p = marshal;
      p.hands[0] = {kMiddle - 26, kShoulderY - 38};
      p.elbow_out[0] = 8;
      p.prop = PROP_FLAG;
      p.prop_hand = 0;
      p.feet[0] = {kMiddle - 18, kFootY - 4};
      p.feet[1] = {kMiddle + 18, kFootY - 4};
      break;
    case ART_FLAGGER_COUNT: break;
  }
  return p;
}

}  // namespace

std::string art_flagger_png(ArtFlagger flagger) { return paint(pose_of(flagger)); }

std::string art_flagger_file(ArtFlagger flagger) {
  static const char *const names[ART_FLAGGER_COUNT] = {"starter1", "starter2", "starter3", "starter4",
                                                       "starter5", "finish",   "halfway",  "lastlap",
                                                       "chequer",  "marshal",  "alert"};
  return std::string("flagger-") + names[flagger] + ".png";
}
