// Runs a command as a child process the way a user's shell would, for the benchmarks that
// compare whole programs: wall time, exit status and the child's peak resident memory (as
// /usr/bin/time reports it, so that the benchmark's own size is not counted in).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct RunResult {
  double seconds = -1;
  long peakKiB = 0;
  int status = -1;
  bool ok() const { return status == 0; }
};

// Runs argv with standard output and error sent to `output` (default /dev/null).
inline RunResult runChild(const std::vector<std::string>& command, const std::string& output = "/dev/null") {
  RunResult r;
  const std::string memFile =
      std::filesystem::temp_directory_path() / ("bench-child-mem-" + std::to_string(getpid()));
  const bool haveTime = access("/usr/bin/time", X_OK) == 0;
  std::vector<std::string> argv;
  if (haveTime) argv = {"/usr/bin/time", "-f", "%M", "-o", memFile};
  argv.insert(argv.end(), command.begin(), command.end());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  auto t0 = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return r;
  }
  int st = 0;
  waitpid(pid, &st, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (haveTime) {
    if (FILE* m = std::fopen(memFile.c_str(), "r")) {
      if (std::fscanf(m, "%ld", &r.peakKiB) != 1) r.peakKiB = 0;
      std::fclose(m);
    }
    std::remove(memFile.c_str());
  }
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench
