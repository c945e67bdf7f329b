// Runs one program pinned to one core and reports what the kernel counted for it, for the
// whole-process benchmark (bench/whole_process.py).
//
//   bench_RunPinned CORE REPORT PROGRAM [ARGUMENT ...]
//
// Writes "cpu_us wall_us peak_kb status" to REPORT once the program has ended: CPU time
// (user + system, microseconds) and the maximum resident set from wait4, the wall time, and
// the wait status. The program keeps this process's standard streams. A launcher of its own
// rather than a fork of the script: a forked interpreter's resident pages count in the peak
// the kernel reports for the process it becomes, where this launcher's few hundred kB do.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long long MonotonicMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_RunPinned CORE REPORT PROGRAM [ARGUMENT ...]\n");
    return 2;
  }
  cpu_set_t cores;
  CPU_ZERO(&cores);
  CPU_SET(std::atoi(argv[1]), &cores);
  const long long start = MonotonicMicroseconds();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(126);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 1;
  const long long wall = MonotonicMicroseconds() - start;
  const long long cpu = static_cast<long long>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  std::FILE* report = std::fopen(argv[2], "w");
  if (report == nullptr) return 1;
  std::fprintf(report, "%lld %lld %ld %d\n", cpu, wall, usage.ru_maxrss, status);
  return std::fclose(report) == 0 ? 0 : 1;
}
