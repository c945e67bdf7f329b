// What the whole-process drivers of bench/ print about their passes: the CPU time (user and
// system) and wall time a pass took, so the first pass of a process can be set beside the
// later ones.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace moravex::bench {

inline double CpuSeconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Times one pass and prints "pass N cpu C wall W" on stderr (the script reads it).
template <class F>
void TimedPass(int pass, F&& run) {
  const double cpu = CpuSeconds(), wall = WallSeconds();
  run();
  std::fprintf(stderr, "pass %d cpu %.6f wall %.6f\n", pass, CpuSeconds() - cpu, WallSeconds() - wall);
}

// Reads a leading "--passes N" (N at least 1); returns the index of the first argument
// after it, or 0 when N is not a count.
inline int PassesOption(int argc, char** argv, int& passes) {
  passes = 1;
  if (argc > 2 && std::strcmp(argv[1], "--passes") == 0) {
    passes = std::atoi(argv[2]);
    return passes >= 1 ? 3 : 0;
  }
  return 1;
}

}  // namespace moravex::bench
