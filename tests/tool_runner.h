// Runs the command-line tool as a separate process and collects what it did.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// A directory of files that exists while the object lives.
class temp_dir {
 public:
  temp_dir() {
    char name[] = "/tmp/subtest-dir-XXXXXX";
    if (mkdtemp(name))
      path_ = name;
    else
      ADD_FAILURE() << "cannot create a temporary directory";
  }
  ~temp_dir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  temp_dir(const temp_dir &) = delete;
  temp_dir &operator=(const temp_dir &) = delete;
  const std::string &path() const { return path_; }
  // Writes `content` to `name` (which may hold subdirectories) and returns its path.
  std::string add(const std::string &name, const std::string &content) const {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  std::string path_;
};

// A pseudo-terminal whose other side the tool gets as its standard error.
class terminal {
 public:
  terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    name_ = ptsname(master_);
    // Held open here as well, so that what the tool wrote stays readable
    // after it exits.
    side_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~terminal() {
    if (side_ >= 0) close(side_);
    if (master_ >= 0) close(master_);
  }
  terminal(const terminal &) = delete;
  terminal &operator=(const terminal &) = delete;
  const std::string &name() const { return name_; }
  std::string written() const {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
  }

 private:
  int master_ = -1;
  int side_ = -1;
  std::string name_;
};

// The lines of the tool's output, without their line feeds.
inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs SUBPARSE with `args`, standard input read from `stdin_path`, standard
// error on `err_terminal` when one is given.
inline tool_result run_subparse(const std::vector<std::string> &args, stdout_to where = stdout_to::capture,
                                const std::string &stdin_path = "/dev/null", const terminal *err_terminal = nullptr) {
  temp_file out, err;
  std::vector<char *> argv;
#ifdef SUB_TOOL_EMULATOR
  // A cross-built tool runs under the emulator that runs the tests.
  argv.push_back(const_cast<char *>(SUB_TOOL_EMULATOR));
#endif
  argv.push_back(const_cast<char *>(SUBPARSE));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  const std::string &err_path = err_terminal ? err_terminal->name() : err.path();
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY, 0);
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
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (rc != 0) return result;
  int wstatus;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  result.out = read_file(out.path());
  result.err = err_terminal ? err_terminal->written() : read_file(err.path());
  return result;
}

}  // namespace subtest
