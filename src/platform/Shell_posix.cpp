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
  std::string out;
  return Utf8ToCp932(base + "Kavrel/", out) ? out : "";
}

bool CreateFolders(const std::string& cp932Path) {
  std::string p;
  if (!Cp932ToUtf8(cp932Path, p) || p.empty()) return false;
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
  // The real folder (the link /proc/self/exe is resolved). A folder that code
  // page 932 cannot name is reached through a descriptor held open for the
  // program's life: "/proc/self/fd/N/" names it, and "../" from there its
  // real parent.
  std::string p = ExecutablePath();
  std::string out;
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  const std::string folder = p.substr(0, slash + 1);
  std::string back;
  if (Utf8ToCp932(folder, out) && Cp932ToNativePath(out, back) && back == folder) return out;
  static const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "";
  return "/proc/self/fd/" + std::to_string(fd) + "/";
}

std::string ExecutableName() {
  std::string p = ExecutablePath();
  std::string out;
  return Utf8ToCp932(p.substr(p.rfind('/') + 1), out) ? out : "";
}

std::string CurrentFolder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "";
  std::string folder(buf);
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string out;
  return Utf8ToCp932(folder, out) ? out : "";
}

bool OpenDocument(const std::string& cp932Path, std::string* reason) {
  std::string p;
  if (!Cp932ToNativePath(cp932Path, p)) {
    if (reason) *reason = std::string(lit::kReasonNotFound);
    return false;
  }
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
