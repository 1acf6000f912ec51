// Times libsub beside other readers of the same files, all from memory, in
// one process: FFmpeg's subtitle demuxers (every packet read), libass
// (ass_read_memory and a walk over the events), expat (an element scan that
// visits every attribute and every run of text) and simdjson (the On-Demand
// reader walking every danmaku object), with memcpy of the same bytes as the
// yardstick. libsub is timed as the benchmark times it: sub_parse, then every
// cue read through the accessors.
//
//     sub_peers TABLE.dat NAME:FORMAT_ID:FILE...
//
// Prints one table (MB/s, and libsub's time over memcpy's and over the
// fastest peer's) and writes the same figures to TABLE.dat for the plot.
// Each figure is the fastest of several runs: the machine is shared, and
// the fastest run is the one least disturbed.
#include <ass/ass.h>
#include <expat.h>
#include <simdjson.h>
#include <sub.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../bench_read.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

constexpr double kNone = NAN;  // no figure: the peer reads no such file
constexpr double kMB = 1024.0 * 1024.0;
constexpr int kMinRuns = 5;
constexpr double kMinSeconds = 1.0;

volatile unsigned long g_sink;  // keeps every result alive

// The fastest of at least kMinRuns runs and kMinSeconds in all. prepare
// runs before each timed run, outside the timing.
double fastest_seconds(const std::function<unsigned long()> &work, const std::function<void()> &prepare = {}) {
  double best = INFINITY, total = 0;
  for (int run = 0; run < kMinRuns || total < kMinSeconds; run++) {
    if (prepare) prepare();
    auto start = std::chrono::steady_clock::now();
    g_sink = g_sink + work();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    total += seconds;
  }
  return best;
}

// FFmpeg reads from memory through a custom I/O context.
struct memory_reader {
  const std::string *data;
  size_t pos;
};

int read_memory(void *opaque, uint8_t *buf, int size) {
  auto *r = static_cast<memory_reader *>(opaque);
  size_t left = r->data->size() - r->pos;
  if (left == 0) return AVERROR_EOF;
  size_t n = std::min(left, static_cast<size_t>(size));
  memcpy(buf, r->data->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

int64_t seek_memory(void *opaque, int64_t offset, int whence) {
  auto *r = static_cast<memory_reader *>(opaque);
  int64_t size = static_cast<int64_t>(r->data->size());
  if (whence == AVSEEK_SIZE) return size;
  int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(r->pos) : whence == SEEK_END ? size : 0;
  int64_t to = base + offset;
  if (to < 0 || to > size) return -1;
  r->pos = static_cast<size_t>(to);
  return to;
}

// Opens the file with the named demuxer and reads every packet; 0 when the
// demuxer failed or gave nothing.
unsigned long ffmpeg_demux(const std::string &data, const char *demuxer) {
  constexpr int kBuffer = 1 << 16;
  memory_reader reader{&data, 0};
  auto *buffer = static_cast<unsigned char *>(av_malloc(kBuffer));
  AVIOContext *io = avio_alloc_context(buffer, kBuffer, 0, &reader, read_memory, nullptr, seek_memory);
  AVFormatContext *format = avformat_alloc_context();
  format->pb = io;
  unsigned long sum = 0;
  if (avformat_open_input(&format, nullptr, av_find_input_format(demuxer), nullptr) == 0) {
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      sum += static_cast<unsigned long>(packet->pts + packet->duration) + static_cast<unsigned long>(packet->size);
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
  } else {
    avformat_free_context(format);
  }
  av_freep(&io->buffer);
  avio_context_free(&io);
  return sum;
}

// libass parses a buffer it may write to, so each run gets a fresh copy,
// made outside the timing.
class libass_reader {
 public:
  libass_reader() : library_(ass_library_init()) { ass_set_message_cb(library_, quiet, nullptr); }
  ~libass_reader() { ass_library_done(library_); }
  double time(const std::string &data) {
    return fastest_seconds([&] { return parse(); }, [&] { copy_.assign(data.begin(), data.end()); });
  }

 private:
  unsigned long parse() {
    ASS_Track *track = ass_read_memory(library_, copy_.data(), copy_.size(), nullptr);
    if (!track) return 0;
    unsigned long sum = 0;
    for (int i = 0; i < track->n_events; i++) {
      const ASS_Event &e = track->events[i];
      sum += static_cast<unsigned long>(e.Start + e.Duration) + static_cast<unsigned char>(e.Text[0]);
    }
    ass_free_track(track);
    return sum;
  }
  static void quiet(int, const char *, va_list, void *) {}
  ASS_Library *library_;
  std::vector<char> copy_;
};

void XMLCALL expat_start(void *sum, const XML_Char *name, const XML_Char **attributes) {
  auto *s = static_cast<unsigned long *>(sum);
  *s += static_cast<unsigned char>(name[0]);
  for (const XML_Char **a = attributes; *a; a += 2) *s += static_cast<unsigned char>(a[1][0]);
}
void XMLCALL expat_end(void *sum, const XML_Char *) { ++*static_cast<unsigned long *>(sum); }
void XMLCALL expat_text(void *sum, const XML_Char *, int len) {
  *static_cast<unsigned long *>(sum) += static_cast<unsigned long>(len);
}

unsigned long expat_scan(const std::string &data) {
  unsigned long sum = 0;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &sum);
  XML_SetElementHandler(parser, expat_start, expat_end);
  XML_SetCharacterDataHandler(parser, expat_text);
  if (XML_Parse(parser, data.data(), static_cast<int>(data.size()), 1) != XML_STATUS_OK) sum = 0;
  XML_ParserFree(parser);
  return sum;
}

// AcFun's layout: an array of arrays of objects with "c" and "m" strings.
unsigned long simdjson_walk(simdjson::ondemand::parser &parser, const simdjson::padded_string &json) {
  unsigned long sum = 0;
  simdjson::ondemand::document doc = parser.iterate(json);
  for (simdjson::ondemand::array group : doc.get_array()) {
    for (simdjson::ondemand::object item : group) {
      for (auto field : item) {
        std::string_view key = field.unescaped_key();
        std::string_view value = field.value().get_string();
        sum += key.size() + value.size();
      }
    }
  }
  return sum;
}

struct peer_column {
  const char *name;
  // The peer's time on a format, or NaN where it reads no such file.
  std::function<double(const std::string &format, const std::string &data)> time;
};

const char *ffmpeg_demuxer(const std::string &format) {
  static const char *const kDemuxers[][2] = {
      {"srt", "srt"},   {"vtt", "webvtt"}, {"ass", "ass"}, {"microdvd", "microdvd"}, {"subviewer", "subviewer"},
      {"sami", "sami"}, {"lrc", "lrc"},
  };
  for (const auto &d : kDemuxers)
    if (format == d[0]) return d[1];
  return nullptr;
}

std::vector<peer_column> peer_columns() {
  static libass_reader libass;
  static simdjson::ondemand::parser json_parser;
  return {
      {"ffmpeg",
       [](const std::string &format, const std::string &data) {
         const char *demuxer = ffmpeg_demuxer(format);
         if (!demuxer || ffmpeg_demux(data, demuxer) == 0) return kNone;
         return fastest_seconds([&] { return ffmpeg_demux(data, demuxer); });
       }},
      {"libass",
       [](const std::string &format, const std::string &data) { return format == "ass" ? libass.time(data) : kNone; }},
      {"expat",
       [](const std::string &format, const std::string &data) {
         bool xml = format == "ttml" || format == "ytxml" || format == "bilibili";
         if (!xml || expat_scan(data) == 0) return kNone;
         return fastest_seconds([&] { return expat_scan(data); });
       }},
      {"simdjson",
       [](const std::string &format, const std::string &data) {
         if (format != "acfun") return kNone;
         simdjson::padded_string json(data);
         return fastest_seconds([&] { return simdjson_walk(json_parser, json); });
       }},
  };
}

double memcpy_seconds(const std::string &data) {
  static std::vector<char> target;
  target.assign(data.size(), 1);
  return fastest_seconds([&] {
    memcpy(target.data(), data.data(), data.size());
    return static_cast<unsigned long>(target[data.size() / 2]);
  });
}

double libsub_seconds(const std::string &data, int format) {
  if (sub_parse(data.data(), data.size(), format, nullptr) != SUB_OK) return kNone;
  return fastest_seconds([&] {
    sub_parse(data.data(), data.size(), format, nullptr);
    return sub_bench_read_every_cue();
  });
}

struct input_file {
  std::string name;
  int format;
  std::string data;
};

bool read_input(const char *arg, input_file &input) {
  std::string spec = arg;
  size_t first = spec.find(':'), second = spec.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  input.name = spec.substr(0, first);
  input.format = std::stoi(spec.substr(first + 1, second - first - 1));
  std::ifstream file(spec.substr(second + 1), std::ios::binary);
  input.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return file.good() || file.eof();
}

double mb_per_s(const std::string &data, double seconds) { return static_cast<double>(data.size()) / kMB / seconds; }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: sub_peers TABLE.dat NAME:FORMAT_ID:FILE...\n");
    return 2;
  }
  av_log_set_level(AV_LOG_QUIET);
  FILE *table = fopen(argv[1], "w");
  if (!table) return 1;
  std::vector<peer_column> peers = peer_columns();
  fprintf(table, "format memcpy libsub");
  printf("%-10s %6s %9s %9s %9s", "format", "MB", "memcpy", "libsub", "x_memcpy");
  for (const peer_column &peer : peers) {
    fprintf(table, " %s", peer.name);
    printf(" %9s", peer.name);
  }
  fprintf(table, "\n");
  printf(" %12s\n", "x_best_peer");
  for (int i = 2; i < argc; i++) {
    input_file input;
    if (!read_input(argv[i], input) || input.data.empty()) {
      fprintf(stderr, "sub_peers: cannot read %s\n", argv[i]);
      return 1;
    }
    double copy = memcpy_seconds(input.data);
    double ours = libsub_seconds(input.data, input.format);
    printf("%-10s %6.1f %9.0f %9.1f %9.1f", input.name.c_str(), static_cast<double>(input.data.size()) / kMB,
           mb_per_s(input.data, copy), mb_per_s(input.data, ours), ours / copy);
    fprintf(table, "%s %.1f %.1f", input.name.c_str(), mb_per_s(input.data, copy), mb_per_s(input.data, ours));
    double best_peer = INFINITY;
    for (const peer_column &peer : peers) {
      double seconds = peer.time(input.name, input.data);
      if (std::isnan(seconds)) {
        printf(" %9s", "-");
        fprintf(table, " NaN");
        continue;
      }
      best_peer = std::min(best_peer, seconds);
      printf(" %9.1f", mb_per_s(input.data, seconds));
      fprintf(table, " %.1f", mb_per_s(input.data, seconds));
    }
    if (std::isinf(best_peer))
      printf(" %12s\n", "-");
    else
      printf(" %12.2f\n", ours / best_peer);
    fprintf(table, "\n");
  }
  fclose(table);
  printf("(MB/s; x_memcpy: libsub's time over memcpy's; x_best_peer: libsub's time over the fastest peer's)\n");
  return 0;
}
