// subparse --to: conversions as libsubdoc.so makes them, written to standard
// output, to -o OUT, or for a batch beside each file or under -o DIR; --shift,
// the ASS and danmaku options, --fps; the exit statuses of what fails.
#include <gtest/gtest.h>
#include <sub_convert.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <yyjson.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using subtest::read_file;
using subtest::lines_of;
using subtest::run_subparse;
using subtest::stdout_to;
using subtest::temp_dir;
using subtest::temp_file;

// Runs subparse with --to, --output and --fps and checks the written text, the messages and the
// exit status. Conversions are compared with what the library makes in the test process from the
// same input and options, while a few tests spell out times and messages so that agreement with
// the library is not the only evidence. Batches are checked through the JSON line printed per file
// as well as the files written. One test changes the process-wide file size limit and a signal
// disposition, and has to put both back before its expectations.
const std::string kSample = std::string(SUB_EXAMPLES) + "/sample.srt";
const std::string kDanmaku = std::string(SUB_TEST_DATA) + "/bilibili/all_modes.xml";

// What libsubdoc.so itself makes of `path` for `target` with `options`.
std::string converted_in_process(const std::string &path, int target, const sub_convert_options &options) {
  // The bytes are read whole and the format is left to detection, as in the runs of the tool this
  // is compared with. A forced format would make the two sides differ.
  std::string data = read_file(path);
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), SUB_FORMAT_AUTO, nullptr, 0);
  size_t size = 0;
  char *text = sub_doc_convert(doc, target, &options, &size, nullptr);
  // The size is used because the result need not be read as a C string. A null result becomes a
  // visible text, so a failed conversion shows up as a mismatch instead of a crash.
  std::string out = text ? std::string(text, size) : "(no conversion)";
  // The text is the library's allocation and goes back through its own function, after the copy
  // above.
  sub_convert_free(text);
  sub_doc_free(doc);
  return out;
}

// The options repeat by hand what the arguments say. A new option in a row has to be entered on
// both sides, or the comparison fails.
struct conversion_case {
  const char *name;
  std::vector<std::string> args;  // before the FILE
  std::string file;
  int target;
  // Rows without extra options leave this empty, so all fields are zero and the library's defaults
  // must match those of the tool.
  sub_convert_options options;
};

// Lets a table row set a few fields within an expression. The generic lambdas of the rows capture
// nothing, so they convert to this plain function pointer.
sub_convert_options with(void (*set)(sub_convert_options &)) {
  // Zeroed first, so that a field the setter leaves alone means the same as in a row with empty
  // options.
  sub_convert_options o{};
  set(o);
  return o;
}

// The fractions used, 31.5, 0.5 and 0.25, are exact in binary, so the number the tool reads from
// its argument can't differ from the literal by rounding. The rows also cover a second name for
// VTT, a target in capitals and a fraction without a leading zero.
const conversion_case kConversions[] = {
    {"srt", {"--to=srt"}, kSample, SUB_CONVERT_SRT, {}},
    {"vtt_short_option", {"-tvtt"}, kSample, SUB_CONVERT_VTT, {}},
    {"webvtt_name", {"--to", "webvtt"}, kSample, SUB_CONVERT_VTT, {}},
    {"ass", {"--to=ass"}, kSample, SUB_CONVERT_ASS, {}},
    {"lrc", {"--to=lrc"}, kSample, SUB_CONVERT_LRC, {}},
    {"json", {"--to=json"}, kSample, SUB_CONVERT_JSON, {}},
    {"text", {"--to=text"}, kSample, SUB_CONVERT_TEXT, {}},
    {"target_in_capitals", {"--to=SRT"}, kSample, SUB_CONVERT_SRT, {}},
    {"shift_later", {"--to=srt", "--shift=250"}, kSample, SUB_CONVERT_SRT, with([](auto &o) { o.shift_ms = 250; })},
    {"shift_earlier", {"--to=vtt", "--shift", "-1500"}, kSample, SUB_CONVERT_VTT, with([](auto &o) {
       // Here the value is an argument of its own that starts with a dash, and it still has to be
       // taken as the value of --shift.
       o.shift_ms = -1500;
     })},
    {"ass_canvas_and_font",
     {"--to=ass", "--resolution=1280x720", "--font=DejaVu Sans", "--font-size=31.5"},
     kSample,
     SUB_CONVERT_ASS,
     with([](auto &o) {
       o.play_res_x = 1280;
       o.play_res_y = 720;
       // The field is a bare pointer; a string literal lives as long as the program, so it stays
       // valid until the row is used.
       o.font_name = "DejaVu Sans";
       o.font_size = 31.5f;
     })},
    {"danmaku_defaults", {"--to=ass"}, kDanmaku, SUB_CONVERT_ASS, {}},
    {"danmaku_options",
     {"--to=ass", "--scroll-time=12000", "--hold-time=2500", "--opacity=.5", "--lane-fill=0.25", "--shift=-100"},
     kDanmaku,
     SUB_CONVERT_ASS,
     with([](auto &o) {
       o.scroll_ms = 12000;
       o.hold_ms = 2500;
       o.opacity = 0.5f;
       o.lane_fill = 0.25f;
       o.shift_ms = -100;
     })},
};

class Conversion : public testing::TestWithParam<conversion_case> {};

TEST_P(Conversion, PrintsWhatTheLibraryWrites) {
  const conversion_case &c = GetParam();
  std::vector<std::string> args = c.args;
  // The file comes last, after the options of the row, which are copied because the parameter is
  // const.
  args.push_back(c.file);
  subtest::tool_result r = run_subparse(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, converted_in_process(c.file, c.target, c.options));
}

INSTANTIATE_TEST_SUITE_P(Cli, Conversion, testing::ValuesIn(kConversions),
                         [](const auto &info) { return std::string(info.param.name); });

// The times themselves, so that the case above does not only agree with
// the library: the sample's first cue runs from 1000 to 3500 ms.
TEST(Convert, ShiftMovesEveryTimeAndStopsAtZero) {
  subtest::tool_result later = run_subparse({"--to=srt", "--shift=250", kSample});
  // The 34 characters are the cue number with its newline (2), the time line (29), its newline (1)
  // and the first two letters of the text. With 250 added, 1000 and 3500 become 1250 and 3750.
  EXPECT_EQ(later.out.substr(0, 34), "1\n00:00:01,250 --> 00:00:03,750\nWe");
  subtest::tool_result earlier = run_subparse({"--to=srt", "--shift=-1500", kSample});
  // The start would be 1000 - 1500 = -500 and is held at 0, while the end still moves by the full
  // shift, 3500 - 1500 = 2000. The cue gets shorter rather than keeping its length.
  EXPECT_EQ(earlier.out.substr(0, 34), "1\n00:00:00,000 --> 00:00:02,000\nWe");
}

TEST(Convert, DanmakuWithoutALaneAreCountedOnStandardError) {
  // A small lane fill and comments that take a minute to cross make lanes scarce, so some comments
  // find none.
  subtest::tool_result r = run_subparse({"--to=ass", "--lane-fill=0.05", "--scroll-time=60000", kDanmaku});
  // Comments left out are a warning only; the conversion still counts as done.
  EXPECT_EQ(r.status, 0);
  int dropped = 0;
  std::string data = read_file(kDanmaku);
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), SUB_FORMAT_AUTO, nullptr, 0);
  sub_convert_options options{};
  options.lane_fill = 0.05f;
  options.scroll_ms = 60000;
  // Only the count is wanted, so no size is asked for and the text is freed at once.
  sub_convert_free(sub_doc_convert(doc, SUB_CONVERT_ASS, &options, nullptr, &dropped));
  sub_doc_free(doc);
  // Without this the expected message could be built around a count of 0, and the case would no
  // longer test what it is for.
  ASSERT_GT(dropped, 0);
  EXPECT_EQ(r.err, "subparse: warning: " + std::to_string(dropped) +
                       " danmaku comments left out (no free lane, or a mode ASS cannot show)\n");
}

TEST(Convert, OutputFileInsteadOfStandardOutput) {
  temp_dir dir;
  const std::string out = dir.path() + "/out.vtt";
  // The output option stands after the file here and in front of it in the next run; both orders
  // have to work.
  subtest::tool_result r = run_subparse({"--to=vtt", kSample, "-o", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(out), converted_in_process(kSample, SUB_CONVERT_VTT, {}));
  // A dash as output means standard output, and the bytes must equal those written to the file.
  subtest::tool_result dash = run_subparse({"--to=vtt", "--output=-", kSample});
  EXPECT_EQ(dash.out, read_file(out));
  // Without --to, -o takes the result JSON.
  const std::string json = dir.path() + "/out.json";
  subtest::tool_result parsed = run_subparse({kSample, "--output=" + json});
  EXPECT_EQ(parsed.status, 0);
  EXPECT_EQ(read_file(json), read_file(kSample + ".json"));
}

// A FILE that does not parse leaves an existing OUT as it was.
TEST(Convert, FailedParseLeavesTheOutputAlone) {
  temp_dir dir;
  const std::string junk = dir.add("junk.srt", "no cues here\n");
  const std::string out = dir.add("out.srt", "kept\n");
  // Forcing SRT sends the junk to that parser, which finds no cues. The old content survives only
  // if the output is not opened for writing, and so emptied, before the parse has succeeded.
  subtest::tool_result r = run_subparse({"--to=srt", "-fsrt", junk, "-o", out});
  EXPECT_EQ(r.status, SUB_ERR_NO_CUES);
  EXPECT_EQ(r.err, "subparse: no SRT cues\n");
  EXPECT_EQ(read_file(out), "kept\n");
}

struct failure_case {
  const char *name;
  std::vector<std::string> args;
  int status;
  // All of standard error, newline included.
  std::string err;
};

// Status 73, EX_CANTCREAT, is for an output that can't be opened, and 74, EX_IOERR, for one that
// opens but can't be written, as /dev/full does. With a single input an existing directory is not
// taken as a place to put the file: /tmp is refused with EISDIR. The last row forces the wrong
// format on a good sample to get a parser's error.
const failure_case kFailures[] = {
    {"output_in_a_missing_directory",
     {"--to=srt", kSample, "-o", "/nonexistent/dir/out.srt"},
     73,
     "subparse: cannot create /nonexistent/dir/out.srt: " + std::string(strerror(ENOENT)) + "\n"},
    {"output_is_a_directory",
     {"--to=srt", kSample, "-o", "/tmp"},
     73,
     "subparse: cannot create /tmp: " + std::string(strerror(EISDIR)) + "\n"},
    {"output_on_a_full_disk",
     {"--to=srt", kSample, "-o", "/dev/full"},
     74,
     "subparse: cannot write /dev/full: " + std::string(strerror(ENOSPC)) + "\n"},
    {"unreadable_file",
     {"--to=srt", "/nonexistent/in.srt"},
     66,
     "subparse: cannot read /nonexistent/in.srt: " + std::string(strerror(ENOENT)) + "\n"},
    {"file_that_does_not_parse",
     {"--to=srt", "--format=ass", kSample},
     SUB_ERR_NO_CUES,
     "subparse: ASS: no [Events] section\n"},
};

class ConvertFailure : public testing::TestWithParam<failure_case> {};

TEST_P(ConvertFailure, ExitStatusAndMessage) {
  const failure_case &c = GetParam();
  subtest::tool_result r = run_subparse(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  // A failed write removes only what it wrote to a regular file.
  struct stat device;
  // Asked after each row, though only the one for the full disk writes there. A cleanup that
  // removed any output it failed to write would take the device node with it when run with enough
  // rights.
  EXPECT_TRUE(stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Cli, ConvertFailure, testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// A regular file that could not be written whole is removed, not left cut
// short: the file size limit stops the write here.
TEST(Convert, OutputCutShortIsRemoved) {
  temp_dir dir;
  const std::string out = dir.path() + "/out.srt";
  struct rlimit before;
  // The limit applies to the whole process and its children, so the old value is kept for
  // restoring.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  // Only the soft limit is lowered; an unprivileged process may raise that again up to the hard
  // limit, which stays as it was.
  small.rlim_cur = 160;                      // room for the message, not for the conversion
  auto previous = signal(SIGXFSZ, SIG_IGN);  // inherited: the write fails with EFBIG
  // Set after the signal is ignored, because the default action of SIGXFSZ ends the process.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  subtest::tool_result r = run_subparse({"--to=srt", kSample, "-o", out});
  // Both are restored before the expectations, so a failure report or a later test is not caught
  // by the limit.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "subparse: cannot write " + out + ": " + strerror(EFBIG) + "\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// {"file":...,"output":...,"format":...,"cue_count":N,"dropped":N,"warnings":[]}
// for a file converted by a batch.
std::string converted_line(const std::string &file, const std::string &output, const char *format, int cues) {
  // The paths go in without JSON escaping, so callers must use names that need none. The line has
  // no newline, and the fixed zero and empty list fit only conversions that lose nothing and draw
  // no warning.
  return "{\"file\":\"" + file + "\",\"output\":\"" + output + "\",\"format\":\"" + format +
         "\",\"cue_count\":" + std::to_string(cues) + ",\"dropped\":0,\"warnings\":[]}";
}

TEST(ConvertBatch, BesideEachFileWithTheTargetsSuffix) {
  temp_dir dir;
  const std::string srt = dir.add("a.srt", read_file(kSample));
  const std::string vtt = dir.add("sub/b.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nb\n");
  // Two jobs may finish in either order, but the lines are expected in the order of the arguments.
  subtest::tool_result r = run_subparse({"--to=ass", "-j2", srt, vtt});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each result lands in its own source's directory, a.srt giving a.ass and sub/b.vtt giving
  // sub/b.ass, with the old suffix replaced and not added to.
  EXPECT_EQ(r.out, converted_line(srt, dir.path() + "/a.ass", "srt", 4) + "\n" +
                       converted_line(vtt, dir.path() + "/sub/b.ass", "vtt", 1) + "\n");
  EXPECT_EQ(read_file(dir.path() + "/a.ass"), converted_in_process(srt, SUB_CONVERT_ASS, {}));
  EXPECT_EQ(read_file(dir.path() + "/sub/b.ass"), converted_in_process(vtt, SUB_CONVERT_ASS, {}));
}

TEST(ConvertBatch, UnderTheOutputDirectoryKeepingTheTreeOfR) {
  temp_dir in, out;
  const std::string single = in.add("one.srt", read_file(kSample));
  temp_dir tree;
  const std::string deep = tree.add("x/y/deep.srt", read_file(kSample));
  // The second tag has no text and still counts as a cue, which is why 2 is expected for this file
  // below.
  const std::string top = tree.add("top.lrc", "[00:01.00]la\n[00:02.00]\n");
  // The directory "new" does not exist yet, so the tool has to make it, along with x/y beneath it.
  subtest::tool_result r = run_subparse({"--to=text", single, "-r", tree.path(), "-o", out.path() + "/new"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string o = out.path() + "/new";
  // A file named by itself goes directly under the output directory, while one found by -r keeps
  // its path relative to the folder given: x/y/deep.srt becomes x/y/deep.txt. The single file is
  // listed first, then the tree with top.lrc ahead of x/y.
  EXPECT_EQ(r.out, converted_line(single, o + "/one.txt", "srt", 4) + "\n" +
                       converted_line(top, o + "/top.txt", "lrc", 2) + "\n" +
                       converted_line(deep, o + "/x/y/deep.txt", "srt", 4) + "\n");
  EXPECT_EQ(read_file(o + "/x/y/deep.txt"), converted_in_process(deep, SUB_CONVERT_TEXT, {}));
  EXPECT_EQ(read_file(o + "/top.txt"), converted_in_process(top, SUB_CONVERT_TEXT, {}));
}

// No conversion replaces a file of the batch, or what an earlier file wrote;
// a file that fails writes nothing; the others go on.
TEST(ConvertBatch, NothingIsReplacedAndEachFileFailsOnItsOwn) {
  temp_dir dir;
  // Converting this to SRT beside itself would give its own path, so it has to be refused.
  const std::string a = dir.add("a.srt", read_file(kSample));
  // Its conversion would also be a.srt, which is an input of the batch.
  const std::string same_name = dir.add("a.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nb\n");
  const std::string junk = dir.add("junk.vtt", "nothing\n");
  const std::string good = dir.add("good.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\ng\n");
  subtest::tool_result r = run_subparse({"--to=srt", "-j3", a, same_name, "-fvtt", junk, good});
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  const std::string replaced = "{\"file\":\"" + same_name + "\",\"error\":\"the conversion " + a + " would replace " +
                               a + "\",\"status\":73,\"warnings\":[]}";
  // The file itself is named as what would be lost. The second line has the same reason, since
  // a.vtt leads to the same path.
  EXPECT_EQ(lines[0], "{\"file\":\"" + a + "\",\"error\":\"the conversion " + a + " would replace " + a +
                          "\",\"status\":73,\"warnings\":[]}");
  EXPECT_EQ(lines[1], replaced);
  EXPECT_NE(lines[2].find("\"status\":5"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], converted_line(good, dir.path() + "/good.srt", "vtt", 1));
  // First means first in the order of the arguments: the refusal of a.srt decides, although
  // junk.vtt fails later with a different status.
  EXPECT_EQ(r.status, 73) << "the status of the first file that failed";
  EXPECT_EQ(read_file(a), read_file(kSample));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/junk.srt"));

  temp_dir out;
  // Under another directory the conversion no longer hits its source, so the first copy goes
  // through and the second is refused because its output path is already taken.
  subtest::tool_result twice = run_subparse({"--to=srt", a, a, "-o", out.path()});
  lines = lines_of(twice.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], converted_line(a, out.path() + "/a.srt", "srt", 4));
  EXPECT_EQ(lines[1], "{\"file\":\"" + a + "\",\"error\":\"the conversion " + out.path() +
                          "/a.srt would replace the conversion of " + a + "\",\"status\":73,\"warnings\":[]}");
}

TEST(ConvertBatch, OutputDirectoryThatCannotBeMade) {
  temp_dir dir;
  // A regular file where a directory is needed makes creation below it fail with ENOTDIR, whatever
  // rights the test runs with.
  const std::string blocker = dir.add("file", "x");
  // Two inputs make this a batch, so the failure is reported in the JSON lines on standard output.
  subtest::tool_result r = run_subparse({"--to=srt", kSample, kSample + ".json", "-o", blocker + "/sub"});
  EXPECT_EQ(r.status, 73);
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"file\":\"" + kSample + "\",\"error\":\"cannot create " + blocker +
                          "/sub/sample.srt: " + strerror(ENOTDIR) + "\",\"status\":73,\"warnings\":[]}");
}

struct fps_case {
  const char *name;
  std::string content;
  std::vector<std::string> args;
  // Without the final newline, which the test adds.
  std::string json;     // the result JSON
  std::string warning;  // on standard error
};

// ASCII `text` in UTF-16, big-endian after the mark FE FF, else little-endian.
std::string utf16(const std::string &text, const std::string &mark) {
  std::string out = mark;
  for (char c : text) {
    // An ASCII character has a zero high byte, which comes first in big-endian order and last in
    // little-endian: "H" is 00 48 or 48 00. An empty mark therefore gives little-endian text
    // without a mark.
    if (mark == "\xFE\xFF") out += '\0';
    out += c;
    if (mark != "\xFE\xFF") out += '\0';
  }
  return out;
}

// Times are frame numbers and the bar separates lines of text. Nothing here announces a rate, so
// the rate used shows in the result.
const std::string kNoRate = "{0}{25}Hello|World\n{50}{100}Two\n";

// A time is frame * 1000 / rate. Frame 25 gives 1000 ms at the default rate and 500 ms at 50;
// frame 24 at 23.976 gives 1001.001, expected as 1001. Where --fps can't be applied the parse
// still succeeds with a warning: an announced rate wins, and unmarked UTF-16 that is only named by
// -e stays at the default, so its frame 25 is back at 1000 ms. The announcing line itself is not a
// cue.
const fps_case kFrameRates[] = {
    {"default_rate_without_fps",
     kNoRate,
     {},
     R"({"format":"microdvd","cues":[{"start":0,"end":1000,"lines":["Hello","World"]},{"start":2000,"end":4000,"lines":["Two"]}]})",
     ""},
    {"rate_of_fps",
     kNoRate,
     {"--fps=50"},
     R"({"format":"microdvd","cues":[{"start":0,"end":500,"lines":["Hello","World"]},{"start":1000,"end":2000,"lines":["Two"]}]})",
     ""},
    {"fractional_rate_forced_format",
     "{24}{48}Hi\n",
     {"--fps", "23.976", "-fmicrodvd"},
     R"({"format":"microdvd","cues":[{"start":1001,"end":2002,"lines":["Hi"]}]})",
     ""},
    {"file_announces_its_own",
     "{1}{1}23.976\n{24}{48}Hi\n",
     {"--fps=50"},
     R"({"format":"microdvd","cues":[{"start":1001,"end":2002,"lines":["Hi"]}]})",
     "subparse: warning: fps: not applied: the file announces its own frame rate\n"},
    {"after_a_utf8_mark",
     "\xEF\xBB\xBF{0}{25}Hi\n",
     {"--fps=50"},
     R"({"format":"microdvd","cues":[{"start":0,"end":500,"lines":["Hi"]}]})",
     ""},
    {"after_a_utf16_mark",
     utf16("{0}{25}Hi\n", "\xFF\xFE"),
     {"--fps=50"},
     R"({"format":"microdvd","cues":[{"start":0,"end":500,"lines":["Hi"]}]})",
     ""},
    {"utf16_big_endian_mark",
     utf16("{0}{25}Hi\n", "\xFE\xFF"),
     {"--fps=50"},
     R"({"format":"microdvd","cues":[{"start":0,"end":500,"lines":["Hi"]}]})",
     ""},
    {"named_utf16_without_mark",
     utf16("{0}{25}Hi\n", ""),
     {"--fps=50", "-eutf-16le", "-fmicrodvd"},
     R"({"format":"microdvd","cues":[{"start":0,"end":1000,"lines":["Hi"]}]})",
     "subparse: warning: fps: not applied: the encoding utf-16le does not read ASCII as ASCII\n"},
    {"other_formats_unchanged",
     "1\n00:00:01,000 --> 00:00:02,000\nHi\n",
     {"--fps=50"},
     R"({"format":"srt","cues":[{"start":1000,"end":2000,"lines":["Hi"]}]})",
     ""},
};

class FrameRate : public testing::TestWithParam<fps_case> {};

TEST_P(FrameRate, TimesOfMicroDvdFrames) {
  const fps_case &c = GetParam();
  temp_file file(c.content);
  std::vector<std::string> args = c.args;
  args.push_back(file.path());
  subtest::tool_result r = run_subparse(args);
  // The rows with a warning expect status 0 as well, so a rate that is not applied doesn't count
  // as a failure.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.json + "\n");
  EXPECT_EQ(r.err, c.warning);
}

INSTANTIATE_TEST_SUITE_P(Cli, FrameRate, testing::ValuesIn(kFrameRates),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Convert, FrameRateInABatchAndAConversion) {
  temp_dir dir;
  const std::string plain = dir.add("plain.sub", kNoRate);
  const std::string announced = dir.add("announced.sub", "{1}{1}23.976\n{24}{48}Hi\n");
  // One rate is given for both files, but it takes effect only in the first, since the second
  // brings its own.
  subtest::tool_result batch = run_subparse({"--fps=50", plain, announced});
  std::vector<std::string> lines = lines_of(batch.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(R"("cues":[{"start":0,"end":500,)"), std::string::npos) << lines[0];
  // In a batch the warning belongs to the file's JSON line and has no "subparse: warning: " in
  // front, unlike in the single runs above.
  EXPECT_NE(lines[1].find(R"("warnings":["fps: not applied: the file announces its own frame rate"])"),
            std::string::npos)
      << lines[1];
  subtest::tool_result srt = run_subparse({"--fps=50", "--to=srt", plain});
  // The 32 characters are the cue number, the time line and their newlines, 2 + 29 + 1. The end of
  // 500 ms shows that the rate is applied before the conversion, since frame 25 at the default
  // rate would give 1000.
  EXPECT_EQ(srt.out.substr(0, 32), "1\n00:00:00,000 --> 00:00:00,500\n");
}

}  // namespace
