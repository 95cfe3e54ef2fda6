// The extension test: a name counts only as one whole blank-separated word
// of the driver's list.
#include <gtest/gtest.h>

#include "gfx/gl_extensions.h"

namespace {

TEST(GlExtensionIn, OnlyAWholeWordOfTheListMatches) {
  const char *name = "GL_ARB_multitexture";
  const struct {
    const char *list;
    int found;
  } cases[] = {
      // Only the start of a longer name first, the exact name later: the
      // search goes on past the partial match.
      {"GL_ARB_multitexture_extra GL_EXT_other GL_ARB_multitexture", 1},
      {"GL_ARB_multitexture_extra", 0},
      {"GL_ARB_multitexture", 1},
      {"GL_ARB_multitexture GL_EXT_other", 1},
      {"GL_EXT_other GL_ARB_multitexture", 1},
      {"GL_EXT_other GL_ARB_multitexture ", 1},
      {"XGL_ARB_multitexture", 0},
      {"GL_EXT_other XGL_ARB_multitexture GL_ARB_multitexturing", 0},
      {"GL_ARB_multitextur", 0},
      {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(gl_extension_in(c.list, name), c.found) << "'" << c.list << "'";
}

TEST(GlExtensionIn, ANameHoldingABlankNeverMatches) {
  EXPECT_EQ(gl_extension_in("GL_ARB_vertex_shader GL_ARB_fragment_shader", "GL_ARB_vertex_shader GL_ARB"), 0);
  EXPECT_EQ(gl_extension_in("GL_ARB_vertex_shader", "GL_ARB_vertex_shader "), 0);
}

}  // namespace
