#include "gfx/texture_extras.h"

// Nothing is uploaded until the painting of plates and the PNG text keeping
// exist; both answer with their failure results.
const char *texture_text(int) { return nullptr; }

int texture_number_plate(const char *, int, int, const unsigned char *, const unsigned char *) { return 0; }
