// What the parts of subparse share: the command line as read, the exit
// statuses, standard output with its errors, and reading a file.
#pragma once

#include <sub.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace subparse {

constexpr int kExitNotRecognised = 1;  // --detect: neither content nor name tells
constexpr int kExitUsage = 64;         // bad command line
constexpr int kExitNoInput = 66;       // a file cannot be read
constexpr int kExitOutput = 74;        // standard output cannot be written

enum class action { parse, detect, list_formats, help, version };

// A FILE operand, or the DIR of -r, in the order of the command line.
struct input {
  std::string path;
  bool directory = false;
};

struct options {
  action what = action::parse;
  std::vector<input> inputs;
  const char *encoding = nullptr;
  int format = SUB_FORMAT_AUTO;
  bool pretty = false;
  int jobs = 1;
  // One FILE and no DIR: the result JSON alone, warnings on standard error.
  bool single_file() const { return inputs.size() == 1 && !inputs[0].directory; }
};

// Standard output with its first failure remembered: a full disk or a closed
// pipe must end the run with a message and a non-zero status.
class output {
 public:
  void write(std::string_view text) {
    if (error_ == 0 && fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno ? errno : EIO;
  }
  void line(std::string_view text) {
    write(text);
    write("\n");
  }
  bool failed() const { return error_ != 0; }
  // Flushes; returns `status`, or kExitOutput after saying why.
  int finish(int status) {
    if (error_ == 0 && fflush(stdout) != 0) error_ = errno ? errno : EIO;
    if (error_ == 0) return status;
    fprintf(stderr, "subparse: cannot write the output: %s\n", strerror(error_));
    return kExitOutput;
  }

 private:
  int error_ = 0;
};

// Reads a whole file, or standard input for "-"; false with errno set.
bool read_all(const std::string &path, std::string &out);

// The library's message for a failed parse, or what its code means when the
// library gives none.
const char *failure_text(int status, const char *message);

// Parses or detects every file of the inputs, one JSON object a line, in
// the order given; `opt.jobs` files at a time.
int run_batch(const options &opt, output &out);

}  // namespace subparse
