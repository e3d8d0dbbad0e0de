/*
 * Expands the seed through splitmix64 into the four xoshiro256** state words; Next advances that
 * state, and Between and Unit turn its output into ranges.
 */
#include "sim/sim_random.h"

namespace tenlevel {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

SimRandom::SimRandom(uint64_t seed) {
  // SplitMix advances the copy of `seed` on each call, so the four state words differ.
  for (uint64_t& word : state_) word = SplitMix(seed);
}

uint64_t SimRandom::Next() {
  const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

int64_t SimRandom::Between(int64_t low, int64_t high) {
  if (high <= low) return low;
  // The +1 makes `high` reachable: low 1, high 6 gives span 6, so Next() % 6 is 0..5 and the
  // result 1..6.
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  return low + static_cast<int64_t>(Next() % span);
}

// The top 53 bits times 2^-53 fill a double's mantissa, so the result stays below 1.
double SimRandom::Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

uint64_t MixSeed(uint64_t a, uint64_t b) {
  uint64_t x = a ^ RotateLeft(b, 32) ^ 0xD1B54A32D192ED03ull;
  return SplitMix(x);
}

}  // namespace tenlevel
