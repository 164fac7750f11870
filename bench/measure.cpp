// measure: runs a command and writes its wall time and peak memory, for the
// benchmark script (Linux and other POSIX systems only).
//   measure RESULT_FILE COMMAND [ARGS...]
// RESULT_FILE gets one line "SECONDS PEAK_KB CPU_SECONDS": the wall time from
// start to exit, the command's largest resident set in KiB, and the processor
// time it used (user and system), in seconds with microseconds.
// The exit status is the command's, or 128 plus the signal that ended it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RESULT_FILE COMMAND [ARGS...]\n");
    return 2;
  }
  std::FILE* result = std::fopen(argv[1], "w");
  if (!result) {
    std::fprintf(stderr, "measure: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "measure: fork: %s\n", std::strerror(errno));
    return 2;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "measure: cannot run %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "measure: wait: %s\n", std::strerror(errno));
      return 2;
    }
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  std::fprintf(result, "%.6f %ld %.6f\n", wall.count(), usage.ru_maxrss,
               seconds(usage.ru_utime) + seconds(usage.ru_stime));
  if (std::fclose(result) != 0) {
    std::fprintf(stderr, "measure: cannot write %s\n", argv[1]);
    return 2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
