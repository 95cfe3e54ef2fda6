/*
 * Runs seven shape files through one RIPEMD-160 hash and compares the hex text with an expected
 * digest; the start-up entry stores the outcome in standard_shapes_ok.
 */
#include "app/standard_shapes.h"

#include <cstdio>
#include <cstring>

#include "core/fs.h"
#include "core/rmd160.h"
#include "data_digests.h"
#include "net/net.h"

int standard_shapes_match(const char *expected_hex) {
  // A single hash spans all the files, so the order of this table is part of the digest.
  static const char *const names[] = {"@generic_frame.shp",    "@generic_fork_upper.shp", "@generic_fork_lower.shp",
                                      "@generic_swingarm.shp", "@front_wheel.shp",        "@rear_wheel.shp",
                                      "@generic_rider.shp"};
  Rmd160Context context;
  rmd160_init(&context);
  for (const char *name : names) {
    // A missing file is left out; the digest then simply does not match.
    FileStream *stream = fs_open(name, "rb");
    if (!stream) continue;
    unsigned char buffer[1024];
    int n;
    while ((n = fs_read(stream, buffer, sizeof buffer)) > 0) rmd160_update(&context, buffer, n);
    fs_close(stream);
  }
  rmd160_final(&context);
  char hex[41];
  // Each pass writes two lowercase digits and a terminator that the next pass overwrites; byte 19
  // puts the last terminator at hex[40].
  for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  return strcmp(hex, expected_hex) == 0;
}

void net_check_standard_shapes(void) { standard_shapes_ok = standard_shapes_match(DV_STANDARD_SHAPES_DIGEST); }
