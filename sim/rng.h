// A small seeded generator, so every run of the simulator with the same
// seed sends the same noise and the same garbage.
#pragma once
#include <cstdint>

struct Rng {
  uint64_t state;
};

inline Rng make_rng(uint64_t seed) { return Rng{seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL}; }

inline uint32_t rng_next(Rng& rng) {
  // xorshift64*
  rng.state ^= rng.state >> 12;
  rng.state ^= rng.state << 25;
  rng.state ^= rng.state >> 27;
  return static_cast<uint32_t>((rng.state * 0x2545F4914F6CDD1DULL) >> 32);
}

// A value in [0, bound).
inline uint32_t rng_below(Rng& rng, uint32_t bound) { return bound == 0 ? 0 : rng_next(rng) % bound; }
