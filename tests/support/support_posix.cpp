#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "test_support.h"

extern char** environ;

namespace testsupport {

const char* fileLineEnd() { return "\n"; }

std::uint32_t osProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t osThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

std::string osErrorText(int error) { return std::strerror(error); }

int missingFolderError() { return ENOENT; }

std::string childProgram() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "errorlog_child";
  self[length] = '\0';
  return (std::filesystem::path(self).parent_path() / "errorlog_child").string();
}

struct ChildProcess::Impl {
  pid_t pid = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& stdoutPath)
    : impl_(new Impl) {
  const std::string program = childProgram();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string target = stdoutPath.empty() ? "/dev/null" : stdoutPath;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, target.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (::posix_spawn(&impl_->pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    impl_->pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  wait();
  delete impl_;
}

int ChildProcess::wait() {
  if (impl_->pid < 0) return -1;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(impl_->pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  impl_->pid = -1;
  if (result < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

StdoutCapture::StdoutCapture() : savedFd_(-1), active_(false) {
  std::fflush(stdout);
  const int fd = ::open(dir_.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  savedFd_ = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  active_ = true;
}

void StdoutCapture::restore() {
  if (!active_) return;
  std::fflush(stdout);
  ::dup2(savedFd_, STDOUT_FILENO);
  ::close(savedFd_);
  active_ = false;
}

}  // namespace testsupport
