// Runs the command-line tool as a separate process and collects what it did.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

extern char **environ;

namespace subtest {

// Where the tool's standard output goes.
enum class stdout_to { capture, dev_full, closed_pipe };

struct tool_result {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// A file that exists while the object lives.
class temp_file {
 public:
  explicit temp_file(const std::string &content = "") {
    char name[] = "/tmp/subtest-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
      ADD_FAILURE() << "cannot create a temporary file";
      return;
    }
    bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    path_ = name;
    if (!written) ADD_FAILURE() << "cannot write " << path_;
  }
  ~temp_file() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  temp_file(const temp_file &) = delete;
  temp_file &operator=(const temp_file &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Runs SUBPARSE with `args`, standard input read from `stdin_path`.
inline tool_result run_subparse(const std::vector<std::string> &args, stdout_to where = stdout_to::capture,
                                const std::string &stdin_path = "/dev/null") {
  temp_file out, err;
  std::vector<char *> argv{const_cast<char *>(SUBPARSE)};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0);
  int pipe_fds[2] = {-1, -1};
  switch (where) {
    case stdout_to::capture:
      posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0);
      break;
    case stdout_to::dev_full: posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
    case stdout_to::closed_pipe:
      // Nobody reads: the read end is closed before the tool writes a byte.
      if (pipe(pipe_fds) == 0) {
        close(pipe_fds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
      }
      break;
  }
  tool_result result;
  pid_t pid;
  int rc = posix_spawn(&pid, SUBPARSE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (rc != 0) return result;
  int wstatus;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  result.out = read_file(out.path());
  result.err = read_file(err.path());
  return result;
}

}  // namespace subtest
