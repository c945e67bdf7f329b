// Running a peer reader (a script of bench/) beside our own code in the same benchmark
// run: the script times itself and reports on one line, "<seconds> <cells> ...".
#pragma once

#include <stdio.h>

#include <charconv>
#include <cstdio>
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

}  // namespace moravex::bench
