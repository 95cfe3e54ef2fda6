// Drawing the interface items. Each item stores the screen rect it was
// drawn at, which the next hover and click test against: drawing and hit
// testing are one pass.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "gfx/font.h"
#include "gfx/widget.h"

// Each pair gives the box colour first, then the text colour. Odd and even rows differ only in the
// grey of the box.
const WidgetColours colours_list_odd = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const WidgetColours colours_list_even = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const WidgetColours colours_normal = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
// Focus inverts the scheme: black text on a nearly opaque light box.
const WidgetColours colours_focused = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};
const WidgetColours colours_go = {{0, 1, 0, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const WidgetColours colours_go_focused = {{0, 1, 0, 0.8f}, {0.9f, 0.9f, 0.9f, 1}};
const WidgetColours colours_label = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}};
const WidgetColours colours_available = {{0, 1, 0, 0.5f}, {0.9f, 0.9f, 0.9f, 1}};
const WidgetColours colours_unavailable = {{1, 0, 0, 0.5f}, {0, 0, 0, 1}};

namespace {

const float kCursorGrey = 0.5f;

const WidgetColours *pair_for(int focused) { return focused ? &colours_focused : &colours_normal; }

// The frame of a box of inner width bw: four border strips, then the whole
// area, so the border shows the colour blended twice and the inside once.
void box_frame(float bw, const float colour[4]) {
  const float b = widget_border;
  const float *c = colour;
  // The top and bottom strips take in the corners and the side strips run only from 0 to 1, so no
  // two strips overlap and the border blends evenly.
  widget_fill_rect(c[0], c[1], c[2], c[3], -b, 1, bw + b, 1 + b);
  widget_fill_rect(c[0], c[1], c[2], c[3], -b, -b, bw + b, 0);
  widget_fill_rect(c[0], c[1], c[2], c[3], -b, 0, 0, 1);
  widget_fill_rect(c[0], c[1], c[2], c[3], bw, 0, bw + b, 1);
  // At alpha 0.25 the inside is covered by 0.25, and the border by 1 - 0.75 * 0.75 = 0.4375.
  widget_fill_rect(c[0], c[1], c[2], c[3], -b, -b, bw + b, 1 + b);
}

// Draws a label box x units right of the current origin and restores the matrix afterwards. The
// box function takes the text colour first, the reverse of the order in WidgetColours.
void label_box_at(float x, const char *text, const WidgetColours *colours, float width, float align) {
  glPushMatrix();
  glTranslatef(x, 0, 0);
  widget_draw_label_box(text, colours->text, colours->box, width, align);
  glPopMatrix();
}

}  // namespace

// Leaves texturing and blending switched off and the current colour changed, so whatever is drawn
// next must set the state it needs.
void widget_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, 0);
  glVertex3f(x1, y0, 0);
  glVertex3f(x1, y1, 0);
  glVertex3f(x0, y1, 0);
  glEnd();
  glDisable(GL_BLEND);
}

void widget_draw_label_box(const char *text, const float text_colour[4], const float box_colour[4], float width,
                           float align) {
  float tw = text_width(text);
  // The box grows to fit text wider than the width asked for, and the text then starts at 0
  // whatever align is.
  float bw = width > tw ? width : tw;
  box_frame(bw, box_colour);
  glPushMatrix();
  // Align 0 puts the text at the left, 0.5 in the middle and 1 at the right: a text of 3 units in
  // a box of 4 moves by 0.5 when centred.
  glTranslatef((bw - tw) * align, 0, 0);
  text_draw_colour(text_colour[0], text_colour[1], text_colour[2], text_colour[3], text);
  glPopMatrix();
}

// The cursor must describe the same origin as the current matrix, because the rect comes from the
// cursor and the picture from the matrix. With the cursor at (1, -2), scales 40 and -40 and width
// 5, the rect is x 40 to 240 and y 40 to 80.
void widget_draw_button_coloured(ButtonWidget *button, const LayoutCursor *cursor, float width, float align,
                                 const WidgetColours *colours) {
  button->rect = widget_rect_at(cursor, width);
  widget_draw_label_box(button->label, colours->text, colours->box, width, align);
}

void widget_draw_button(ButtonWidget *button, int focused, const LayoutCursor *cursor, float width, float align) {
  widget_draw_button_coloured(button, cursor, width, align, pair_for(focused));
}

void widget_draw_list_item(ButtonWidget *button, int focused, const LayoutCursor *cursor, float width, float align,
                           int row) {
  // Testing against 0 also sorts negative odd rows correctly, since their remainder is -1.
  const WidgetColours *colours = focused ? &colours_focused : (row % 2 != 0 ? &colours_list_odd : &colours_list_even);
  widget_draw_button_coloured(button, cursor, width, align, colours);
}

void widget_draw_choice(ChoiceWidget *choice, int focused, const LayoutCursor *cursor, float width, float align,
                        float split) {
  choice->rect = widget_rect_at(cursor, width);
  // The two boxes meet at the split. With width 10 and split 0.5, the label's inside ends at
  // 4.875, the value's starts at 5.125, and a border of 0.125 from each side fills the gap.
  label_box_at(0, choice->label, &colours_label, width * split - widget_border, align);
  // A value outside the list (a record never set) shows as no text.
  const char *value = choice->index >= 0 && choice->index < choice->count ? choice->options[choice->index] : "";
  label_box_at(width * split + widget_border, value, pair_for(focused), width * (1 - split) - widget_border, align);
}

void widget_draw_slider(SliderWidget *slider, int focused, const LayoutCursor *cursor, float width, float align,
                        float split) {
  const float b = widget_border;
  char text[64];
  // Measures a number at least as long as "1000.00" to fix the column's width, so the layout does
  // not shift as the value changes. The buffer is then reused for the value itself.
  snprintf(text, sizeof text, "%.2f", slider->max > 1000 ? slider->max : 1000.0);
  float vw = text_width(text);
  snprintf(text, sizeof text, "%.2f", slider->value);
  float range = (float)(slider->max - slider->min);
  // An empty range shows an empty bar instead of dividing by zero.
  float fraction = range != 0 ? (float)((slider->value - slider->min) / range) : 0;
  fraction = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;

  slider->rect = widget_rect_at(cursor, width);
  float l = width * split;
  // These must match the bar drawn below, because widget_slider_key turns pointer positions back
  // into values with them. With the cursor at x 1, scale 40, width 10 and split 0.5, the bar runs
  // from pixel 245 to 440.
  slider->track_x0 = (int)((l + b + cursor->x) * cursor->sx);
  slider->track_x1 = (int)((cursor->x + width) * cursor->sx);
  // Three borders are left free: the label's right one, then the number's left and right ones. The
  // number's box thus ends where the bar's border begins.
  label_box_at(0, slider->label, &colours_label, l - vw - 3 * b, align);
  label_box_at(l - vw - b, text, &colours_label, vw, 1);

  const WidgetColours *pair = pair_for(focused);
  float x = l + b;
  glPushMatrix();
  glTranslatef(x, 0, 0);
  box_frame(width - x, pair->box);
  glPopMatrix();
  const float *c = pair->text;
  // Drawn over the frame in the text colour, so the filled part stands out from the box.
  widget_fill_rect(c[0], c[1], c[2], c[3], x, 0, x + (width - x) * fraction, 1);
}

void widget_draw_text_field(TextFieldWidget *field, int focused, const LayoutCursor *cursor, float width, float align,
                            float split) {
  const float b = widget_border;
  field->rect = widget_rect_at(cursor, width);
  const WidgetColours *pair = pair_for(focused);
  label_box_at(0, field->label, &colours_label, width * split - b, align);
  glPushMatrix();
  glTranslatef(width * split + b, 0, 0);
  box_frame(width * (1 - split) - b, pair->box);
  // Only the focused field shows its edit position. The block is opaque, so it has to come before
  // the text or it would hide the character.
  if (focused) widget_draw_text_cursor(field, kCursorGrey, kCursorGrey, kCursorGrey, field->cursor);
  // The text runs on past the field when it is longer: it is not clipped.
  text_draw_colour(pair->text[0], pair->text[1], pair->text[2], pair->text[3], field->text);
  glPopMatrix();
}

void widget_draw_text_cursor(const TextFieldWidget *field, float r, float g, float b, int position) {
  int length = (int)strlen(field->text);
  // Draws nothing for a position outside the text, such as a cursor left behind when a shorter
  // text was set.
  if (position < 0 || position > length) return;
  char prefix[256];
  // Measures at most 255 bytes; a position further on puts the block where those bytes end.
  int n = position < (int)sizeof prefix - 1 ? position : (int)sizeof prefix - 1;
  memcpy(prefix, field->text, (size_t)n);
  prefix[n] = 0;
  float x0 = text_width(prefix);
  // The block is as wide as the character it marks. In "abc" at position 1 it starts after "a" and
  // has the width of "b"; at the end of the text it takes the width of a space.
  char under[2] = {position < length ? field->text[position] : ' ', 0};
  float x1 = x0 + text_width(under);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(r, g, b, 1);
  glBegin(GL_QUADS);
  glVertex3f(x0, 0, 0);
  glVertex3f(x1, 0, 0);
  glVertex3f(x1, 1, 0);
  glVertex3f(x0, 1, 0);
  glEnd();
}
