// What the whole-process drivers of bench/ print about their passes: the CPU time (user and
// system), wall time, system time and minor page faults a pass took, so the first pass of a
// process can be set beside the later ones.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace moravex::bench {

// What the kernel counted for the process so far: CPU (user and system) and system seconds,
// and the page faults served without reading a file. On a process that converts one file
// those faults are mostly the first touch of fresh memory, which is what sets its first pass
// apart from the later ones, whose memory the heap has kept.
struct TUsage {
  double Cpu = 0, System = 0;
  long MinorFaults = 0;
};

inline TUsage Usage() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_stime), usage.ru_minflt};
}

inline double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Times one pass and prints "pass N cpu C wall W system S faults F" on stderr (the script
// reads it): CPU, wall and system seconds, and the minor page faults.
template <class F>
void TimedPass(int pass, F&& run) {
  const TUsage before = Usage();
  const double wall = WallSeconds();
  run();
  const TUsage after = Usage();
  std::fprintf(stderr, "pass %d cpu %.6f wall %.6f system %.6f faults %ld\n", pass, after.Cpu - before.Cpu,
               WallSeconds() - wall, after.System - before.System, after.MinorFaults - before.MinorFaults);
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
