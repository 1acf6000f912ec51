// subparse over many files: one JSON object a line, in the order of the
// command line. Files are parsed on the reentrant interface of libsubdoc.so,
// where each parse gives a document of its own, so that --jobs threads may
// parse at once while the results are printed in order.
#include <sub_doc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cli.h"

namespace subparse {
namespace {

// A file of the batch, or a directory of -r that could not be read.
struct batch_entry {
  std::string path;
  std::string listing_error;
};

// What one file gives: its line of output and its exit status.
struct file_result {
  std::string line;
  int status = 0;
};

// The files under `dir` whose names have a suffix the library knows, in
// the byte order of their paths. Links to directories are not followed, so
// a loop of links cannot make the walk endless.
void add_directory(const std::string &dir, std::vector<batch_entry> &entries) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> found;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code not_regular;
    std::string path = it->path().string();
    if (it->is_regular_file(not_regular) && sub_doc_detect_format("", 0, path.c_str()) != SUB_FORMAT_AUTO)
      found.push_back(std::move(path));
  }
  std::sort(found.begin(), found.end());
  for (std::string &path : found) entries.push_back({std::move(path), ""});
  if (error) entries.push_back({dir, "cannot read: " + error.message()});
}

std::vector<batch_entry> list_inputs(const std::vector<input> &inputs) {
  std::vector<batch_entry> entries;
  for (const input &in : inputs) {
    if (in.directory)
      add_directory(in.path, entries);
    else
      entries.push_back({in.path, ""});
  }
  return entries;
}

// The length of the well-formed UTF-8 sequence that starts at text[i] with a
// byte of 0x80 or more, or 0 when it is not one.
size_t utf8_sequence_length(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  unsigned char second = static_cast<unsigned char>(text[i + 1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; k++)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// Appends `text` as a JSON string. A file name may hold any bytes: those
// that are not UTF-8 become U+FFFD, so that every line stays valid JSON.
void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = utf8_sequence_length(text, i);
      out.append(length ? text.substr(i, length) : std::string_view("\xEF\xBF\xBD"));
      i += length ? length : 1;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
    i++;
  }
  out += '"';
}

std::string begin_line(const std::string &path) {
  std::string line = "{\"file\":";
  append_json_string(line, path);
  return line;
}

// Closes a line of parse mode with the document's warnings (none without one).
void end_with_warnings(std::string &line, const sub_doc *doc) {
  line += ",\"warnings\":[";
  for (int i = 0; doc && i < sub_doc_warning_count(doc); i++) {
    if (i > 0) line += ',';
    const char *warning = sub_doc_warning(doc, i);
    append_json_string(line, warning ? warning : "(lost for lack of memory)");
  }
  line += "]}";
}

std::string error_members(const std::string &path, std::string_view message, int status) {
  std::string line = begin_line(path);
  line += ",\"error\":";
  append_json_string(line, message);
  line += ",\"status\":" + std::to_string(status);
  return line;
}

using doc_ptr = std::unique_ptr<sub_doc, decltype(&sub_doc_free)>;

file_result parse_file(const options &opt, const std::string &path, const std::string &data) {
  doc_ptr doc(sub_doc_parse(data.data(), data.size(), opt.format, opt.encoding, 0), sub_doc_free);
  int status = sub_doc_status(doc.get());
  std::string_view json(sub_doc_result_json(doc.get()), sub_doc_result_json_size(doc.get()));
  // A parse whose document could not be written is out of memory, like one
  // that could not be made at all.
  if (status == SUB_OK && json.size() <= 2) status = SUB_ERR_NOMEM;
  std::string line;
  if (status == SUB_OK) {
    line = begin_line(path) + ',';
    line.append(json.substr(1, json.size() - 2));  // the members of {"format":...,"cues":[...]}
  } else {
    line = error_members(path, failure_text(status, sub_doc_last_error(doc.get())), status);
  }
  end_with_warnings(line, doc.get());
  return {std::move(line), status};
}

file_result detect_file(const std::string &path, const std::string &data) {
  int id = sub_doc_detect_format(data.data(), data.size(), path == "-" ? nullptr : path.c_str());
  std::string line = begin_line(path) + ",\"format\":";
  append_json_string(line, id == SUB_FORMAT_AUTO ? "unknown" : sub_doc_format_name(id));
  line += '}';
  return {std::move(line), id == SUB_FORMAT_AUTO ? kExitNotRecognised : 0};
}

file_result process(const options &opt, const batch_entry &entry) {
  std::string data;
  std::string why = entry.listing_error;
  if (why.empty() && !read_all(entry.path, data)) why = "cannot read: " + std::generic_category().message(errno);
  if (!why.empty()) {
    std::string line = error_members(entry.path, why, kExitNoInput);
    if (opt.what == action::parse)
      end_with_warnings(line, nullptr);
    else
      line += '}';
    return {std::move(line), kExitNoInput};
  }
  return opt.what == action::detect ? detect_file(entry.path, data) : parse_file(opt, entry.path, data);
}

// Runs `work` for the indices 0 to count - 1 on `jobs` threads and hands each
// result to `done` on the calling thread, in index order. Results that wait
// for their turn are at most a few per thread; `done` returning false stops
// the run.
void run_in_order(size_t count, int jobs, const std::function<file_result(size_t)> &work,
                  const std::function<bool(file_result &)> &done) {
  size_t threads_wanted = std::min(count, static_cast<size_t>(jobs));
  if (threads_wanted <= 1) {
    for (size_t i = 0; i < count; i++) {
      file_result result = work(i);
      if (!done(result)) return;
    }
    return;
  }
  const size_t window = 4 * threads_wanted;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<file_result>> results(count);
  size_t next = 0, handed = 0;
  bool stop = false;

  auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= count || next < handed + window; });
      if (stop || next >= count) return;
      size_t i = next++;
      lock.unlock();
      file_result result = work(i);
      lock.lock();
      results[i] = std::move(result);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (size_t t = 0; t < threads_wanted; t++) threads.emplace_back(worker);

  std::unique_lock lock(mutex);
  while (handed < count && !stop) {
    changed.wait(lock, [&] { return results[handed].has_value(); });
    file_result result = std::move(*results[handed]);
    results[handed].reset();
    lock.unlock();
    bool go_on = done(result);
    lock.lock();
    handed++;
    stop = !go_on;
    changed.notify_all();
  }
  lock.unlock();
  for (std::thread &t : threads) t.join();
}

// A bar on standard error for a batch long enough to wait for; drawn at most
// ten times a second, and wiped at the end.
class progress_bar {
 public:
  static constexpr size_t kMinFiles = 32;

  explicit progress_bar(size_t total)
      : total_(total), shown_(total >= kMinFiles && isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO)) {}
  progress_bar(const progress_bar &) = delete;
  progress_bar &operator=(const progress_bar &) = delete;
  ~progress_bar() {
    if (shown_) fprintf(stderr, "\r%*s\r", drawn_width_, "");
  }

  void update(size_t done) {
    auto now = std::chrono::steady_clock::now();
    if (!shown_ || (done < total_ && now - last_draw_ < std::chrono::milliseconds(100))) return;
    last_draw_ = now;
    constexpr size_t kWidth = 30;
    size_t filled = done * kWidth / total_;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    drawn_width_ = fprintf(stderr, "\rsubparse: [%s] %zu/%zu files", bar.c_str(), done, total_);
  }

 private:
  size_t total_;
  bool shown_;
  int drawn_width_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace

int run_batch(const options &opt, output &out) {
  std::vector<batch_entry> entries = list_inputs(opt.inputs);
  progress_bar progress(entries.size());
  int status = 0;
  size_t finished = 0;
  run_in_order(
      entries.size(), opt.jobs, [&](size_t i) { return process(opt, entries[i]); },
      [&](file_result &result) {
        out.line(result.line);
        if (status == 0) status = result.status;
        progress.update(++finished);
        return !out.failed();
      });
  return status;
}

}  // namespace subparse
