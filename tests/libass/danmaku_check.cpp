// Renders danmaku converted to ASS with libass and checks the layout: at
// frames taken at regular times, no two comments' drawn boxes may overlap.
//
//     danmaku_check [--step MS] [--png OUT --at MS] FILE...
//
// Each FILE is parsed and converted by libsubdoc as a host would do it (a
// file that holds no danmaku is passed over). For every frame each comment on
// screen is rendered alone, its box being the bounding box of its inked
// pixels; every pair of boxes is tested. With
// --png, the whole frame at time --at of the first file is drawn over a
// plain background and written as a PNG (the README's picture).
//
// Exit status: 0 when no file shows an overlap, 1 otherwise, 2 when a file
// cannot be read, libass cannot read a conversion or the PNG cannot be written.
#include <ass/ass.h>
#include <png.h>
#include <sub_convert.h>
#include <sub_doc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct box {
  int x0, y0, x1, y1;  // x1, y1 exclusive; empty when x0 >= x1
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

bool overlap(const box &a, const box &b) {
  return !a.empty() && !b.empty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool read_file(const char *path, std::string *data) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  *data = s.str();
  return in.good() || in.eof();
}

struct conversion {
  bool danmaku = false;  // the file parsed as danmaku
  int comments = 0;
  int dropped = 0;
  std::string ass;
};

// The file as ASS, converted by the library as a host would do it.
conversion convert(const std::string &data) {
  conversion c;
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), SUB_FORMAT_AUTO, nullptr, 0);
  c.danmaku = sub_doc_status(doc) == SUB_OK && sub_doc_cue_count(doc) > 0 && sub_doc_cue_is_danmu(doc, 0);
  if (c.danmaku) {
    c.comments = sub_doc_cue_count(doc);
    sub_convert_options options{};
    options.play_res_x = kWidth;
    options.play_res_y = kHeight;
    options.font_name = "DejaVu Sans";
    size_t len = 0;
    char *text = sub_doc_convert(doc, SUB_CONVERT_ASS, &options, &len, &c.dropped);
    if (text) c.ass.assign(text, len);
    sub_convert_free(text);
  }
  sub_doc_free(doc);
  return c;
}

// libass reports missing fonts and the like; only its errors are shown.
void quiet_messages(int level, const char *format, va_list args, void *) {
  if (level > 1) return;
  fputs("libass: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
}

bool row_inked(const ASS_Image *img, int y) {
  const unsigned char *row = img->bitmap + static_cast<ptrdiff_t>(y) * img->stride;
  for (int x = 0; x < img->w; x++)
    if (row[x]) return true;
  return false;
}

bool column_inked(const ASS_Image *img, int x, int y0, int y1) {
  for (int y = y0; y < y1; y++)
    if (img->bitmap[static_cast<ptrdiff_t>(y) * img->stride + x]) return true;
  return false;
}

// The inked pixels of one frame's images. Each bitmap is trimmed from its
// edges inwards, which stops at the first inked row or column.
box ink_box(const ASS_Image *img) {
  box b{kWidth, kHeight, 0, 0};
  for (; img; img = img->next) {
    if ((img->color & 0xFF) == 0xFF) continue;  // fully transparent
    int y0 = 0, y1 = img->h, x0 = 0, x1 = img->w;
    while (y0 < y1 && !row_inked(img, y0)) y0++;
    while (y1 > y0 && !row_inked(img, y1 - 1)) y1--;
    while (x0 < x1 && !column_inked(img, x0, y0, y1)) x0++;
    while (x1 > x0 && !column_inked(img, x1 - 1, y0, y1)) x1--;
    if (x0 >= x1) continue;
    b.x0 = std::min(b.x0, img->dst_x + x0);
    b.y0 = std::min(b.y0, img->dst_y + y0);
    b.x1 = std::max(b.x1, img->dst_x + x1);
    b.y1 = std::max(b.y1, img->dst_y + y1);
  }
  return b;
}

// Renders event i alone at time t: the track is shown a one-event list.
box event_box(ASS_Renderer *renderer, ASS_Track *track, int i, long long t) {
  ASS_Event *events = track->events;
  int n = track->n_events;
  track->events = events + i;
  track->n_events = 1;
  box b = ink_box(ass_render_frame(renderer, track, t, nullptr));
  track->events = events;
  track->n_events = n;
  return b;
}

struct result {
  int frames = 0;
  int shown = 0;  // comment boxes examined
  int overlaps = 0;
  long long first_overlap_ms = -1;
};

result check_track(ASS_Renderer *renderer, ASS_Track *track, int step_ms) {
  result r;
  long long last = 0;
  for (int i = 0; i < track->n_events; i++) last = std::max(last, track->events[i].Start + track->events[i].Duration);
  std::vector<box> boxes;
  for (long long t = 0; t <= last; t += step_ms) {
    boxes.clear();
    for (int i = 0; i < track->n_events; i++) {
      const ASS_Event &e = track->events[i];
      if (e.Start <= t && t < e.Start + e.Duration) boxes.push_back(event_box(renderer, track, i, t));
    }
    r.frames++;
    r.shown += static_cast<int>(boxes.size());
    for (size_t a = 0; a < boxes.size(); a++)
      for (size_t b = a + 1; b < boxes.size(); b++)
        if (overlap(boxes[a], boxes[b])) {
          if (r.first_overlap_ms < 0) r.first_overlap_ms = t;
          r.overlaps++;
        }
  }
  return r;
}

// The frame at t over a dark background, as 8-bit RGB rows.
std::vector<unsigned char> draw_frame(ASS_Renderer *renderer, ASS_Track *track, long long t) {
  std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      unsigned char *p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<unsigned char>(30 + y * 40 / kHeight);
      p[1] = static_cast<unsigned char>(45 + y * 50 / kHeight);
      p[2] = static_cast<unsigned char>(70 + y * 60 / kHeight);
    }
  for (const ASS_Image *img = ass_render_frame(renderer, track, t, nullptr); img; img = img->next) {
    unsigned opacity = 255 - (img->color & 0xFF);
    unsigned char color[3] = {static_cast<unsigned char>(img->color >> 24),
                              static_cast<unsigned char>(img->color >> 16),
                              static_cast<unsigned char>(img->color >> 8)};
    for (int y = 0; y < img->h; y++)
      for (int x = 0; x < img->w; x++) {
        int px = img->dst_x + x, py = img->dst_y + y;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        unsigned k = img->bitmap[y * img->stride + x] * opacity / 255;
        unsigned char *p = &rgb[(static_cast<size_t>(py) * kWidth + px) * 3];
        for (int c = 0; c < 3; c++) p[c] = static_cast<unsigned char>((color[c] * k + p[c] * (255 - k)) / 255);
      }
  }
  return rgb;
}

bool write_png(const char *path, const std::vector<unsigned char> &rgb) {
  FILE *f = fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; y++) png_write_row(png, &rgb[static_cast<size_t>(y) * kWidth * 3]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  int step_ms = 250;
  const char *png_path = nullptr;
  long long png_at = 0;
  std::vector<const char *> files;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--step") && i + 1 < argc)
      step_ms = std::max(1, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--png") && i + 1 < argc)
      png_path = argv[++i];
    else if (!strcmp(argv[i], "--at") && i + 1 < argc)
      png_at = atoll(argv[++i]);
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) {
    fprintf(stderr, "usage: danmaku_check [--step MS] [--png OUT --at MS] FILE...\n");
    return 2;
  }
  ASS_Library *library = ass_library_init();
  ass_set_message_cb(library, quiet_messages, nullptr);
  ASS_Renderer *renderer = ass_renderer_init(library);
  ass_set_frame_size(renderer, kWidth, kHeight);
  ass_set_storage_size(renderer, kWidth, kHeight);
  ass_set_fonts(renderer, nullptr, "DejaVu Sans", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  int status = 0;
  for (const char *file : files) {
    std::string data;
    if (!read_file(file, &data)) {
      fprintf(stderr, "danmaku_check: cannot read %s\n", file);
      status = 2;
      continue;
    }
    conversion c = convert(data);
    if (!c.danmaku) {
      printf("%s: no danmaku, passed over\n", file);
      continue;
    }
    ASS_Track *track = ass_read_memory(library, c.ass.data(), c.ass.size(), nullptr);
    if (!track) {
      printf("%s: libass cannot read the conversion\n", file);
      status = 2;
      continue;
    }
    result r = check_track(renderer, track, step_ms);
    printf("%s: %d comments, %d drawn, %d dropped; %d frames, %d boxes, %d overlaps", file, c.comments, track->n_events,
           c.dropped, r.frames, r.shown, r.overlaps);
    if (r.overlaps) printf(" (first at %lld ms)", r.first_overlap_ms);
    printf("\n");
    if (r.overlaps && status == 0) status = 1;
    if (png_path && file == files[0] && !write_png(png_path, draw_frame(renderer, track, png_at))) {
      fprintf(stderr, "danmaku_check: cannot write %s\n", png_path);
      status = 2;
    }
    ass_free_track(track);
  }
  ass_renderer_done(renderer);
  ass_library_done(library);
  return status;
}
