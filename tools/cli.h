// What the parts of subparse share: the command line as read, the exit
// statuses, an output with its errors, reading a file, and documents.
#pragma once

#include <sub.h>
#include <sub_convert.h>
#include <sub_doc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace subparse {

constexpr int kExitNotRecognised = 1;  // --detect: neither content nor name tells
constexpr int kExitUsage = 64;         // bad command line
constexpr int kExitNoInput = 66;       // a file cannot be read
constexpr int kExitCannotCreate = 73;  // an output file cannot be created
constexpr int kExitOutput = 74;        // the output cannot be written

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
  int target = -1;                // --to: a SUB_CONVERT_* id; -1 prints the result JSON
  const char *output = nullptr;   // -o: the file of one FILE, the directory of a batch
  const char *fps = nullptr;      // --fps, as written (checked to be a plain number)
  sub_convert_options convert{};  // --shift and the ASS options
  // One FILE and no DIR: the result alone, warnings on standard error.
  bool single_file() const { return inputs.size() == 1 && !inputs[0].directory; }
  bool converting() const { return target >= 0; }
};

// An output with its first failure remembered: a full disk or a closed
// pipe must end the run with a message and a non-zero status. Standard
// output, or a file created at the first write, so that a run that writes
// nothing leaves an existing file alone.
class output {
 public:
  // `path` NULL or "-" is standard output.
  explicit output(const char *path = nullptr);
  ~output() { close(); }
  output(const output &) = delete;
  output &operator=(const output &) = delete;
  void write(std::string_view text);
  void line(std::string_view text) {
    write(text);
    write("\n");
  }
  bool failed() const { return error_ != 0; }
  // Flushes, and closes a file; a regular file not written whole is removed.
  // Returns 0, kExitCannotCreate or kExitOutput.
  int close();
  // What failed, as "cannot write the output: No space left on device".
  std::string failure() const;
  // Closes; returns `status`, or the exit status of a failure after saying
  // what it was.
  int finish(int status);

 private:
  std::string path_;  // empty for standard output
  FILE *file_ = nullptr;
  int error_ = 0;
  bool cannot_create_ = false;
  bool closed_ = false;
};

// Reads a whole file, or standard input for "-"; false with errno set.
bool read_all(const std::string &path, std::string &out);

// The library's message for a failed parse, or what its code means when the
// library gives none.
const char *failure_text(int status, const char *message);

using doc_ptr = std::unique_ptr<sub_doc, decltype(&sub_doc_free)>;

// A parsed FILE, and a note when --fps could not be applied to it.
struct document {
  doc_ptr doc;
  std::string note;
};

// Parses `data` as the options say, frame-based input at the rate of --fps.
document load_document(const options &opt, std::string_view data);

// Its warnings and note on standard error, one a line.
void report_warnings(const document &parsed);

// One FILE: --to writes its conversion to `out`, warnings to standard error.
int convert_single(const options &opt, const std::string &data, output &out);

// The file name suffix of a --to target: ".srt", ".txt", ...
const char *target_suffix(int target);

// What one file of a batch gives: its line of output and its exit status.
struct file_result {
  std::string line;
  int status = 0;
};

// One file of a batch: --to writes its conversion to `output_path`.
file_result convert_file(const options &opt, const std::string &path, const std::string &output_path,
                         const std::string &data);

// Parses or detects every file of the inputs, one JSON object a line, in
// the order given; `opt.jobs` files at a time. With --to, each file's
// conversion goes beside it or under the -o directory.
int run_batch(const options &opt, output &out);

}  // namespace subparse
