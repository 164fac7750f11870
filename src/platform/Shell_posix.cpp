// Shell services on Linux: XDG configuration folder, mkdir, /proc/self/exe, xdg-open.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/CodePage.h"
#include "platform/Shell.h"
#include "text/Literals.h"

namespace kv {

std::string SettingsFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return "";
  }
  if (base.back() != '/') base += '/';
  return base + "Kavrel/";
}

bool CreateFolders(const std::string& path) {
  const std::string& p = path;
  if (p.empty()) return false;
  // Every prefix that ends before a '/', then the whole path; a prefix that
  // cannot be made (it exists, or is not ours) is passed over, and the end
  // result decides.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    mkdir(p.substr(0, i).c_str(), 0777);
  }
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string ExecutablePath() {
  std::string buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return "";
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string ExecutableFolder() {
  // The real folder (the link /proc/self/exe is resolved), whatever its name holds.
  std::string p = ExecutablePath();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  return p.substr(0, slash + 1);
}

std::string ExecutableName() {
  std::string p = ExecutablePath();
  return p.substr(p.rfind('/') + 1);
}

std::string CurrentFolder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "";
  std::string folder(buf);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool OpenDocument(const std::string& path, std::string* reason) {
  const std::string& p = path;
  // Started through an intermediate child that exits at once, so the viewer
  // is nobody's child here and leaves no zombie behind. A pipe closed by the
  // exec tells whether xdg-open could be started at all.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", p.c_str(), static_cast<char*>(nullptr));
      const char failed = 1;
      (void)!write(pipeFds[1], &failed, 1);
      _exit(127);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  char failed = 0;
  const bool started = read(pipeFds[0], &failed, 1) == 0;
  close(pipeFds[0]);
  if (started && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (reason) *reason = std::string(lit::kReasonNoProgram);
  return false;
}

}  // namespace kv
