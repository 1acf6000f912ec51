// subparse over many files: one JSON object a line, in the order of the
// command line. Files are parsed on the reentrant interface of libsubdoc.so,
// where each parse gives a document of its own, so that --jobs threads may
// parse (and convert) at once while the results are printed in order.
#include <sub_doc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cli.h"
#include "json_line.h"

namespace subparse {
namespace {

// A file of the batch, or a directory of -r that could not be read. With
// --to, where its conversion goes, or why it may not be written.
struct batch_entry {
  std::string path;
  std::string name = {};  // under -o DIR: its name, or its path below the DIR of -r
  std::string listing_error = {};
  std::string output_path = {};
  std::string output_error = {};
};

namespace fs = std::filesystem;

// The files under `dir` whose names have a suffix the library knows, in
// the byte order of their paths. Links to directories are not followed, so
// a loop of links cannot make the walk endless.
void add_directory(const std::string &dir, std::vector<batch_entry> &entries) {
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
  for (std::string &path : found) {
    std::string name = fs::path(path).lexically_relative(dir).string();
    entries.push_back({.path = std::move(path), .name = std::move(name)});
  }
  if (error) entries.push_back({.path = dir, .listing_error = "cannot read: " + error.message()});
}

std::vector<batch_entry> list_inputs(const std::vector<input> &inputs) {
  std::vector<batch_entry> entries;
  for (const input &in : inputs) {
    if (in.directory)
      add_directory(in.path, entries);
    else
      entries.push_back({.path = in.path, .name = fs::path(in.path).filename().string()});
  }
  return entries;
}

// A path as the file system resolves it, so that two spellings of one file
// compare equal.
fs::path resolved(const fs::path &path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// Where each file's conversion goes: beside it, or under the -o directory by
// its name there (-r keeps the tree below its DIR), with the target's
// suffix. No conversion may replace a file of the batch or the conversion
// of an earlier one.
void plan_outputs(const options &opt, std::vector<batch_entry> &entries) {
  struct owner {
    const std::string *path;
    bool is_input;
  };
  std::map<fs::path, owner> taken;
  for (const batch_entry &e : entries)
    if (e.listing_error.empty()) taken.insert({resolved(e.path), {&e.path, true}});
  for (batch_entry &e : entries) {
    if (!e.listing_error.empty()) continue;
    if (e.path == "-") {
      e.output_error = "standard input has no name to write its conversion by";
      continue;
    }
    fs::path out = opt.output ? fs::path(opt.output) / e.name : fs::path(e.path);
    out.replace_extension(target_suffix(opt.target));
    e.output_path = out.string();
    auto [it, fresh] = taken.insert({resolved(out), {&e.path, false}});
    if (!fresh)
      e.output_error = "the conversion " + e.output_path + " would replace " +
                       (it->second.is_input ? "" : "the conversion of ") + *it->second.path;
  }
}

file_result parse_file(const options &opt, const std::string &path, const std::string &data) {
  document parsed = load_document(opt, data);
  const sub_doc *doc = parsed.doc.get();
  int status = sub_doc_status(doc);
  std::string_view json(sub_doc_result_json(doc), sub_doc_result_json_size(doc));
  // A parse whose document could not be written is out of memory, like one
  // that could not be made at all.
  if (status == SUB_OK && json.size() <= 2) status = SUB_ERR_NOMEM;
  std::string line;
  if (status == SUB_OK) {
    line = begin_line(path) + ',';
    line.append(json.substr(1, json.size() - 2));  // the members of {"format":...,"cues":[...]}
  } else {
    line = error_members(path, failure_text(status, sub_doc_last_error(doc)), status);
  }
  end_with_warnings(line, doc, parsed.note);
  return {std::move(line), status};
}

file_result detect_file(const std::string &path, const std::string &data) {
  int id = sub_doc_detect_format(data.data(), data.size(), path == "-" ? nullptr : path.c_str());
  std::string line = begin_line(path) + ",\"format\":";
  append_json_string(line, id == SUB_FORMAT_AUTO ? "unknown" : sub_doc_format_name(id));
  line += '}';
  return {std::move(line), id == SUB_FORMAT_AUTO ? kExitNotRecognised : 0};
}

// A file that gives no result: a line with the reason, and in parse mode
// no warnings.
file_result failed_file(const options &opt, const std::string &path, std::string_view why, int status) {
  std::string line = error_members(path, why, status);
  if (opt.what == action::parse)
    end_with_warnings(line, nullptr);
  else
    line += '}';
  return {std::move(line), status};
}

file_result process(const options &opt, const batch_entry &entry) {
  if (!entry.listing_error.empty()) return failed_file(opt, entry.path, entry.listing_error, kExitNoInput);
  if (!entry.output_error.empty()) return failed_file(opt, entry.path, entry.output_error, kExitCannotCreate);
  std::string data;
  if (!read_all(entry.path, data))
    return failed_file(opt, entry.path, "cannot read: " + std::generic_category().message(errno), kExitNoInput);
  if (opt.what == action::detect) return detect_file(entry.path, data);
  if (opt.converting()) return convert_file(opt, entry.path, entry.output_path, data);
  return parse_file(opt, entry.path, data);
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
  if (opt.converting()) plan_outputs(opt, entries);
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
