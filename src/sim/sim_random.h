#pragma once
// A small deterministic random source for the market model: xoshiro256** seeded through
// splitmix64. The same seed gives the same sequence on every run and every machine, which is what
// makes `--seed` reproducible. Not thread-safe: each stock owns its own source.

#include <cstdint>

namespace tenlevel {

class SimRandom {
 public:
  explicit SimRandom(uint64_t seed);

  // The next 64 random bits.
  uint64_t Next();
  // A uniform integer in [low, high]; `low` when high < low.
  int64_t Between(int64_t low, int64_t high);
  // A uniform real in [0, 1).
  double Unit();
  // True with probability `p`.
  bool Chance(double p) { return Unit() < p; }

 private:
  uint64_t state_[4];
};

// Mixes two values into one seed (splitmix64 finaliser); used to derive per-stock seeds.
uint64_t MixSeed(uint64_t a, uint64_t b);

}  // namespace tenlevel
