// Running a peer reader (a script of bench/) beside our own code in the same benchmark
// run: the script times itself and reports on one line, "<seconds> <cells> ...".
#pragma once

#include <benchmark/benchmark.h>
#include <stdio.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace moravex::bench {

// Runs command; returns the seconds the peer reports (the first word of what it writes),
// or a negative number when it could not run or failed. report gets what it wrote.
inline double RunPeer(const std::string& command, std::string& report) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
  if (::pclose(pipe) != 0) return -1;
  double seconds = -1;
  const size_t end = report.find(' ');
  std::from_chars(report.data(), report.data() + (end == std::string::npos ? report.size() : end), seconds);
  return seconds;
}

// Times python3-xlrd 1.2 (bench/xlrd_peer.py) reading workbook, once per iteration, as a
// manual-time benchmark; it must report expectedCells cells. Sets the "cells_per_s" counter,
// and "times_ours" when oursSeconds (our mean time on the same file) is known.
inline void TimeXlrdPeer(benchmark::State& state, const std::filesystem::path& workbook, long long expectedCells,
                         double oursSeconds) {
  const std::filesystem::path script = std::filesystem::path(__FILE__).parent_path() / "xlrd_peer.py";
  // Debian's xlrd is seen by /usr/bin/python3 only; the first python3 on PATH may be another.
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + workbook.string() + "'";
  std::string report;
  double seconds = -1, total = 0;
  int runs = 0;
  for (auto _ : state) {
    report.clear();
    seconds = RunPeer(command, report);
    if (seconds < 0) break;
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  if (seconds < 0) {
    state.SkipWithError(("xlrd could not read the workbook (python3-xlrd installed?): " + report).c_str());
    return;
  }
  // "<seconds> <cells>": every cell must have been read.
  const long long cells = std::atoll(report.c_str() + report.find(' ') + 1);
  if (cells != expectedCells) state.SkipWithError(("xlrd read another number of cells: " + report).c_str());
  const double mean = total / runs;
  state.counters["cells_per_s"] = static_cast<double>(cells) / mean;
  if (oursSeconds > 0) state.counters["times_ours"] = mean / oursSeconds;
}

}  // namespace moravex::bench
