// Edge coverage for libFuzzer from g++'s -fsanitize-coverage=trace-pc.
//
// The core's string literals must be GBK bytes, which only g++ can produce (-fexec-charset), so the
// fuzz targets are compiled by g++. g++ instruments each basic block with a call to
// __sanitizer_cov_trace_pc; libFuzzer (from the clang package) learns coverage from 8-bit counter
// regions. This file joins the two: every call hashes its caller's address into a block id and
// bumps the counter of the edge (previous block, this block), the scheme of classic edge-coverage
// fuzzers. Comparison tracing (-fsanitize-coverage=trace-cmp) needs no shim: libFuzzer takes g++'s
// calls as they are (bar the floating-point ones, below). This file itself must be compiled without
// coverage instrumentation.
//
// The other programs of a fuzz build (the tests) link the same instrumented code and this file,
// but no libFuzzer: there the sanitizer runtime's weak no-op counter registration and comparison
// callbacks stand in for libFuzzer's, which is why a fuzz build always has AddressSanitizer.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

namespace {

constexpr size_t kCounterCount = size_t{1} << 16;  // a power of two

// Page-aligned, as libFuzzer tracks counter regions by page.
alignas(4096) uint8_t counters[kCounterCount];
thread_local uintptr_t previousBlock = 0;

struct RegisterCounters {
  RegisterCounters() { __sanitizer_cov_8bit_counters_init(counters, counters + kCounterCount); }
} registerCounters;

}  // namespace

// Replaces libFuzzer's own definition, which only reports that this instrumentation is not
// supported (the build links a copy of the runtime with that symbol made weak).
extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  uintptr_t block = ((pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15ull) >> 40;
  block &= kCounterCount - 1;
  counters[block ^ previousBlock]++;
  previousBlock = block >> 1;
}

// g++ also traces floating-point comparisons, which libFuzzer has no use for.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
