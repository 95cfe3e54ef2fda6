// Byte-exact packet fields: every number on the wire is little-endian,
// whatever the host's order.
#pragma once

#include <cstdint>

inline void packet_put_u32(uint8_t *at, uint32_t v) {
  at[0] = (uint8_t)v;
  at[1] = (uint8_t)(v >> 8);
  at[2] = (uint8_t)(v >> 16);
  at[3] = (uint8_t)(v >> 24);
}

inline uint32_t packet_u32(const uint8_t *at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

inline uint16_t packet_u16(const uint8_t *at) { return (uint16_t)(at[0] | at[1] << 8); }

// Sends a packet to the server, saying why when it could not go out.
// 1 when it was sent.
int net_send_packet(const uint8_t *packet, int length);
