// subparse as a user runs it: option syntax, usage errors, detection, the
// format list, and failures to write the output.
#include <gtest/gtest.h>
#include <sub.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using subtest::read_file;
using subtest::run_subparse;
using subtest::stdout_to;
using subtest::temp_file;

// Runs the subparse program through run_subparse and compares its exit status, standard output and
// standard error with exact expected values. Most checks are tables: a row holds a case name, the
// arguments and what must come back, and a parameterized test runs once per row, with the row's
// name in the test's name. Plain parses are held against the JSON file stored beside the sample.
// The constants here stand above the tables because the rows copy them during static
// initialization, which follows the order of definition within a file.
const std::string kSample = std::string(SUB_EXAMPLES) + "/sample.srt";
// Ends the standard error of a usage error; UsageError appends it to the row's message, so the
// rows leave it out.
const std::string kHint = "Try 'subparse --help' for more information.\n";

// The name goes into the googletest case name, so it has to be unique in its table and made of
// letters, digits and underscores.
struct spelling_case {
  const char *name;
  std::vector<std::string> args;
};

// Every way of writing "parse the sample as SRT" gives the plain output.
const spelling_case kSpellings[] = {
    {"long_with_equals", {"--format=srt", kSample}},
    {"long_then_value", {"--format", "srt", kSample}},
    {"short_attached", {"-fsrt", kSample}},
    {"short_then_value", {"-f", "srt", kSample}},
    {"id_instead_of_name", {"-f0", kSample}},
    {"unique_abbreviation", {"--form=srt", kSample}},
    {"option_after_file", {kSample, "--format=srt"}},
    {"double_dash_before_file", {"-fsrt", "--", kSample}},
    {"encoding_attached", {"-eutf-8", kSample}},
    {"encoding_with_equals", {"--encoding=utf-8", "--format=auto", kSample}},
};

class OptionSpelling : public testing::TestWithParam<spelling_case> {};

// Standard error must be empty too, so a spelling that parses but draws a warning fails here. The
// JSON is compared byte for byte, including the end of the file.
TEST_P(OptionSpelling, ParsesTheSample) {
  subtest::tool_result r = run_subparse(GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(kSample + ".json"));
  EXPECT_EQ(r.err, "");
}

// The lambda replaces googletest's default numbering of cases by the row's name, so a failure or a
// filter names the spelling, not its position in the table.
INSTANTIATE_TEST_SUITE_P(Cli, OptionSpelling, testing::ValuesIn(kSpellings),
                         [](const auto &info) { return std::string(info.param.name); });

struct usage_case {
  const char *name;
  std::vector<std::string> args;
  // Without the "subparse: " in front and the newline behind, which the test adds.
  std::string message;  // the one line before the hint
};

// Where a range is tested, the rows take values just outside it: 0 and 1025 for jobs from 1 to
// 1024, and 2147483648 for a shift, one more than a 32-bit int holds. Apart from no_file, the rows
// name existing input, so the complaint can't come from a missing file. A change to the wording of
// a message in the tool has to be repeated here.
const usage_case kUsageErrors[] = {
    {"unknown_long", {"--bogus", kSample}, "unknown option '--bogus'"},
    {"unknown_long_with_value", {"--bogus=1", kSample}, "unknown option '--bogus=1'"},
    {"unknown_short", {"-x", kSample}, "unknown option '-x'"},
    {"short_missing_value", {kSample, "-f"}, "option '-f' needs a value"},
    {"long_missing_value", {kSample, "--encoding"}, "option '--encoding' needs a value"},
    {"value_for_a_flag", {"--pretty=yes", kSample}, "option '--pretty' takes no value"},
    {"unknown_format_name", {"--format=srtx", kSample}, "unknown format 'srtx'"},
    {"format_id_past_the_last", {"-f11", kSample}, "unknown format '11'"},
    {"format_id_below_auto", {"-f-2", kSample}, "unknown format '-2'"},
    {"format_name_empty", {"--format=", kSample}, "unknown format ''"},
    {"no_file", {"--pretty"}, "no FILE given"},
    {"list_formats_with_file", {"--list-formats", kSample}, "--list-formats takes no FILE"},
    {"pretty_with_two_files", {"--pretty", kSample, kSample}, "--pretty prints one file only"},
    {"pretty_with_a_directory", {"--pretty", "-r", SUB_EXAMPLES}, "--pretty prints one file only"},
    {"no_jobs", {"-j0", kSample, kSample}, "--jobs needs a number from 1 to 1024, not '0'"},
    {"too_many_jobs", {"--jobs=1025", kSample}, "--jobs needs a number from 1 to 1024, not '1025'"},
    {"jobs_not_a_number", {"--jobs", "many", kSample}, "--jobs needs a number from 1 to 1024, not 'many'"},
    {"recursive_without_dir", {kSample, "-r"}, "option '-r' needs a value"},
    {"unknown_target", {"--to=docx", kSample}, "unknown target 'docx' (srt, vtt, ass, lrc, json or text)"},
    {"target_missing", {kSample, "-t"}, "option '-t' needs a value"},
    {"shift_without_to", {"--shift=100", kSample}, "--shift goes with --to"},
    {"ass_option_without_to", {"--lane-fill=0.5", kSample}, "--lane-fill goes with --to"},
    {"ass_option_for_srt", {"--to=srt", "--font=Arial", kSample}, "--font goes with --to=ass"},
    {"danmaku_option_for_vtt", {"--to=vtt", "--scroll-time=5000", kSample}, "--scroll-time goes with --to=ass"},
    {"detect_and_to", {"--detect", "--to=srt", kSample}, "--detect and --to do not go together"},
    {"pretty_and_to", {"--pretty", "--to=json", kSample}, "--pretty indents the result JSON, not a conversion"},
    {"output_of_a_batch_without_to", {"-o", "/tmp", kSample, kSample}, "--output of several files goes with --to"},
    {"batch_to_standard_output",
     {"--to=srt", "-o-", "-r", SUB_EXAMPLES},
     "--output of several files is a directory, not standard output"},
    {"shift_not_a_number", {"--to=srt", "--shift=1s", kSample}, "--shift needs a number of milliseconds, not '1s'"},
    {"shift_past_int",
     {"--to=srt", "--shift=2147483648", kSample},
     "--shift needs a number of milliseconds, not '2147483648'"},
    {"fps_at_the_ceiling", {"--fps=120", kSample}, "--fps needs a number above 1 and below 120, not '120'"},
    {"fps_of_one", {"--fps=1", kSample}, "--fps needs a number above 1 and below 120, not '1'"},
    {"fps_with_exponent", {"--fps=2e1", kSample}, "--fps needs a number above 1 and below 120, not '2e1'"},
    {"fps_with_comma", {"--fps=23,976", kSample}, "--fps needs a number above 1 and below 120, not '23,976'"},
    {"opacity_zero", {"--to=ass", "--opacity=0", kSample}, "--opacity needs a number above 0 and up to 1, not '0'"},
    {"lane_fill_above_one",
     {"--to=ass", "--lane-fill=1.5", kSample},
     "--lane-fill needs a number above 0 and up to 1, not '1.5'"},
    {"resolution_one_number",
     {"--to=ass", "--resolution=1920", kSample},
     "--resolution needs WIDTHxHEIGHT, each from 1 to 65535, not '1920'"},
    {"resolution_zero_height",
     {"--to=ass", "--resolution=640x0", kSample},
     "--resolution needs WIDTHxHEIGHT, each from 1 to 65535, not '640x0'"},
    {"font_size_negative",
     {"--to=ass", "--font-size=-3", kSample},
     "--font-size needs a number above 0 and below 10000, not '-3'"},
    {"font_empty", {"--to=ass", "--font=", kSample}, "--font needs a font name, not ''"},
    {"scroll_time_zero",
     {"--to=ass", "--scroll-time=0", kSample},
     "--scroll-time needs a positive number of milliseconds, not '0'"},
};

class UsageError : public testing::TestWithParam<usage_case> {};

// Status 64 is EX_USAGE of sysexits.h. The empty standard output shows that the arguments are
// refused before anything is printed, even where a valid file stands in front of the bad option,
// as in short_missing_value.
TEST_P(UsageError, OneLineAndAHint) {
  subtest::tool_result r = run_subparse(GetParam().args);
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err, "subparse: " + GetParam().message + "\n" + kHint);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cli, UsageError, testing::ValuesIn(kUsageErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// The name has to begin with a dash as the tool sees it, which a full path would not, so the test
// moves into the file's directory and passes the bare name.
TEST(Cli, DoubleDashEndsOptions) {
  // A writable array, because mkdtemp replaces the six X characters in place.
  char dir_template[] = "/tmp/subtest-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string dir = dir_template;
  std::string dash_file = dir + "/-v.srt";
  { std::ofstream(dash_file) << read_file(kSample); }
  // With a null buffer getcwd allocates the result itself, hence the free below.
  char *cwd = getcwd(nullptr, 0);
  // The working directory belongs to the whole test process and the child inherits it. Both runs
  // happen before the way back, and the expectations come after it, so a failed expectation can't
  // leave later tests in the wrong directory.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  subtest::tool_result as_file = run_subparse({"--", "-v.srt"});
  subtest::tool_result as_option = run_subparse({"-v.srt"});
  EXPECT_EQ(chdir(cwd), 0);
  free(cwd);
  // The file goes first, since rmdir removes only an empty directory.
  unlink(dash_file.c_str());
  rmdir(dir.c_str());

  EXPECT_EQ(as_file.status, 0) << as_file.err;
  EXPECT_EQ(as_file.out, read_file(kSample + ".json"));
  // Without the double dash the same word is read as options and refused as a usage error.
  EXPECT_EQ(as_option.status, 64);
}

TEST(Cli, StandardInput) {
  // The last argument is the file that becomes the child's standard input. The argument "-" has no
  // suffix to go by, so the format has to come from the content.
  subtest::tool_result r = run_subparse({"-"}, stdout_to::capture, kSample);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(kSample + ".json"));
}

// The printed text includes its newline. Status 1 goes with "unknown", which is an answer on
// standard output and no error message.
struct detect_case {
  const char *name;
  std::string content;
  const char *suffix;  // of the file's name
  std::string printed;
  int status;
};

// The rows separate the two sources of a guess: text that tells with a suffix that does not, the
// reverse, and two where neither helps, the last with an empty file.
const detect_case kDetections[] = {
    {"content", "1\n00:00:01,000 --> 00:00:02,000\nHi\n", ".txt", "srt\n", 0},
    {"name_when_content_says_nothing", "nothing to see", ".vtt", "vtt\n", 0},
    {"junk", "nothing to see", ".txt", "unknown\n", 1},
    {"empty", "", "", "unknown\n", 1},
};

class Detect : public testing::TestWithParam<detect_case> {};

TEST_P(Detect, PrintsTheFormatName) {
  const detect_case &c = GetParam();
  temp_file file(c.content);
  std::string named = file.path() + c.suffix;
  // temp_file picks the name itself, so the suffix is added by renaming. With an empty suffix both
  // names are equal and rename succeeds without doing anything.
  ASSERT_EQ(rename(file.path().c_str(), named.c_str()), 0);
  subtest::tool_result r = run_subparse({"--detect", named});
  // Moved back before the expectations, so that the file has the name temp_file knows when it goes
  // out of scope.
  rename(named.c_str(), file.path().c_str());
  EXPECT_EQ(r.out, c.printed);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cli, Detect, testing::ValuesIn(kDetections),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Cli, DetectJunkOnStandardInput) {
  temp_file junk("no format here");
  subtest::tool_result r = run_subparse({"--detect", "-"}, stdout_to::capture, junk.path());
  EXPECT_EQ(r.out, "unknown\n");
  EXPECT_EQ(r.status, 1);
}

// One row per id up to the first the library calls "unknown": the id, its
// name, and the suffixes detection gives that id.
TEST(Cli, ListFormatsFollowsTheLibrary) {
  subtest::tool_result r = run_subparse({"--list-formats"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream rows(r.out);
  std::string row;
  // Declared outside the loop because its final value, the number of rows, is checked afterwards
  // as the first id that has no format.
  int id = 0;
  for (; std::getline(rows, row); id++) {
    std::istringstream fields(row);
    std::string listed_id, name, suffix;
    // A row is the id, a tab, the name, a tab, then suffixes separated by white space. Each suffix
    // is tried on empty content under a name such as "a.srt", so only the suffix can decide the
    // format.
    std::getline(fields, listed_id, '\t');
    std::getline(fields, name, '\t');
    EXPECT_EQ(listed_id, std::to_string(id));
    EXPECT_EQ(name, sub_format_name(id));
    while (fields >> suffix) EXPECT_EQ(sub_detect_format("", 0, ("a" + suffix).c_str()), id) << row;
  }
  // A list that stops early fails here, because the library still has a name for the next id.
  EXPECT_STREQ(sub_format_name(id), "unknown");
  EXPECT_GT(id, SUB_FORMAT_ACFUN);
}

TEST(Cli, VersionAndHelp) {
  subtest::tool_result version = run_subparse({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version is joined in from sub.h at compile time, so a tool built from a different header
  // fails.
  EXPECT_EQ(version.out, "subparse (libsub) " SUB_VERSION_STRING "\n");
  subtest::tool_result help = run_subparse({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(help.out.rfind("Usage: subparse [OPTION]... FILE", 0), 0u) << help.out;
  // The line break and the spaces tie the number to the start of a table row, so the same digits
  // elsewhere in the help don't count.
  for (const char *status : {"\n  64  ", "\n  66  ", "\n  73  ", "\n  74  "})
    EXPECT_NE(help.out.find(status), std::string::npos) << "exit status" << status;
  EXPECT_EQ(help.err, "");
}

struct output_failure_case {
  const char *name;
  std::vector<std::string> args;
  stdout_to where;
  // The errno value whose strerror text must end the message.
  int error;
};

// Writing to a full device gives ENOSPC. Writing to a pipe without a reader gives EPIPE, but by
// default also raises SIGPIPE, which would kill the tool before it could print its message or
// choose its status. The rows cover single files, informational output and batches with one or
// several jobs.
const output_failure_case kOutputFailures[] = {
    {"parse_to_full_disk", {kSample}, stdout_to::dev_full, ENOSPC},
    {"pretty_to_full_disk", {"--pretty", kSample}, stdout_to::dev_full, ENOSPC},
    {"detect_to_full_disk", {"--detect", kSample}, stdout_to::dev_full, ENOSPC},
    {"help_to_full_disk", {"--help"}, stdout_to::dev_full, ENOSPC},
    {"list_to_full_disk", {"--list-formats"}, stdout_to::dev_full, ENOSPC},
    {"parse_to_closed_pipe", {kSample}, stdout_to::closed_pipe, EPIPE},
    {"version_to_closed_pipe", {"--version"}, stdout_to::closed_pipe, EPIPE},
    {"batch_to_full_disk", {"-j2", kSample, kSample}, stdout_to::dev_full, ENOSPC},
    {"batch_to_closed_pipe", {kSample, kSample}, stdout_to::closed_pipe, EPIPE},
    {"parallel_batch_to_closed_pipe", {"-j4", "-r", SUB_TEST_DATA}, stdout_to::closed_pipe, EPIPE},
};

class OutputFailure : public testing::TestWithParam<output_failure_case> {};

// Status 74 is EX_IOERR. All of standard error is compared, so a batch has to report the lost
// output once, not once per file or per job.
TEST_P(OutputFailure, ExitsNonZeroWithAMessage) {
  const output_failure_case &c = GetParam();
  subtest::tool_result r = run_subparse(c.args, c.where);
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, std::string("subparse: cannot write the output: ") + strerror(c.error) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cli, OutputFailure, testing::ValuesIn(kOutputFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// Exit statuses of a failed parse are the library's codes.
TEST(Cli, ParseFailureExitsWithTheLibraryCode) {
  temp_file junk("no cues at all");
  // The format is forced, so the failure comes from the SRT parser and not from detection.
  subtest::tool_result r = run_subparse({"--format=srt", junk.path()});
  EXPECT_EQ(r.status, SUB_ERR_NO_CUES);
  EXPECT_EQ(r.err, "subparse: no SRT cues\n");
  EXPECT_EQ(r.out, "");
  subtest::tool_result missing = run_subparse({"/nonexistent/file.srt"});
  // A file that can't be opened gives EX_NOINPUT, 66, which keeps it apart from the parser's own
  // codes.
  EXPECT_EQ(missing.status, 66);
  EXPECT_EQ(missing.err, std::string("subparse: cannot read /nonexistent/file.srt: ") + strerror(ENOENT) + "\n");
}

}  // namespace
