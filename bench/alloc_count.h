// Heap allocations of the benchmark program, counted: every form of the
// global operator new in this program counts one allocation.
//
//   const uint64_t before = bench::Allocations();
//   RunSomething();
//   const uint64_t made = bench::Allocations() - before;
#pragma once

#include <cstdint>

namespace bench {

uint64_t Allocations();

}  // namespace bench
