// Running "ofxdump" (Debian's "ofx" package) on a saved QFX file and reading its report:
// the program is started without a shell, with its output captured, TZ set to UTC and a
// time limit, and the report is split into its "ofx_proc_...()" blocks.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace moravex::testing {

// ---- Running a program without a shell

struct TRun {
  int ExitCode = -1;
  bool TimedOut = false;
  std::string Out;
  std::string Err;
};

// The first executable `name` in the folders of PATH, or "" when there is none.
inline std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs program with args, stdin from /dev/null, stdout and stderr captured, TZ set to UTC so
// that the dates it prints do not depend on the machine. Killed after timeoutMs.
inline TRun RunProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
  TRun run;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore{"TZ=UTC"};
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "TZ=", 3) != 0) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    run.Err = std::string("cannot start ") + program + ": " + std::strerror(spawned);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.Out, &run.Err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.TimedOut = true;
      break;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (run.TimedOut) ::kill(pid, SIGKILL);
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!run.TimedOut && WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  return run;
}

// ---- Reading what ofxdump reports

// One "ofx_proc_...():" block: its kind and its "Key: value" lines.
struct TBlock {
  std::string Kind;
  std::map<std::string, std::string> Fields;
  std::string operator[](const std::string& key) const {
    auto it = Fields.find(key);
    return it == Fields.end() ? std::string("<missing>") : it->second;
  }
};

inline std::vector<TBlock> ParseReport(const std::string& out, const std::string& kind) {
  std::vector<TBlock> blocks;
  TBlock* current = nullptr;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line.rfind("ofx_proc_", 0) == 0) {
      const std::string k = line.substr(9, line.find('(') - 9);
      if (k == kind) {
        blocks.push_back(TBlock{k, {}});
        current = &blocks.back();
      } else {
        current = nullptr;
      }
      continue;
    }
    if (line.empty()) {
      current = nullptr;
      continue;
    }
    if (!current) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t k0 = line.find_first_not_of(' ');
    size_t k1 = line.find_last_not_of(' ', colon - 1);
    const std::string key = k1 == std::string::npos || k1 < k0 ? "" : line.substr(k0, k1 - k0 + 1);
    std::string value = colon + 1 < line.size() ? line.substr(colon + 1) : "";
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    current->Fields[key] = value;
  }
  return blocks;
}

// The last blank-separated word of an "Account ID" line ("122000661  004821", "009917 ").
inline std::string AccountNumber(const std::string& id) {
  const size_t end = id.find_last_not_of(' ');
  if (end == std::string::npos) return "";
  const size_t blank = id.find_last_of(' ', end);
  const size_t start = blank == std::string::npos ? 0 : blank + 1;
  return id.substr(start, end - start + 1);
}

// ofxdump's report of a file; fails the test when ofxdump is missing, hangs, exits with an
// error or reports one.
inline TRun Ofxdump(const std::string& file) {
  const std::string program = FindInPath("ofxdump");
  if (program.empty()) {
    ADD_FAILURE() << "ofxdump was not found on PATH; install the Debian package \"ofx\"";
    return {};
  }
  TRun run = RunProgram(program, {file}, 30000);
  EXPECT_FALSE(run.TimedOut) << "ofxdump did not finish within 30 s";
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err.find("LibOFX ERROR"), std::string::npos) << run.Err;
  return run;
}

}  // namespace moravex::testing
