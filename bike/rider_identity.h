// Who a rider is to look at: the six names a bike is created from. The
// roster, the lineup, demos and the race server all describe a rider this
// way.
#pragma once

// Names are interned or static; a null texture or number takes the stock
// one.
struct RiderIdentity {
  const char *model;
  const char *number;        // three characters at most
  const char *body_texture;  // Riding Gear
  const char *head_texture;  // Helmet
  const char *bike_texture;
  const char *wheel_texture;
};
