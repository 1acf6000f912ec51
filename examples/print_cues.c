/* A minimal C host: reads one file, parses it with libsub and prints every
 * cue line with its times. Build it against include/ and libsub.so. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sub.h>

static char *read_file(const char *path, size_t *size) {
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  char *data = NULL;
  size_t len = 0, cap = 0, n;
  char chunk[65536];
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (len + n > cap) {
      cap = (len + n) * 2;
      char *bigger = realloc(data, cap);
      if (!bigger) break;
      data = bigger;
    }
    memcpy(data + len, chunk, n);
    len += n;
  }
  fclose(f);
  *size = len;
  return data;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: print_cues FILE\n");
    return 64;
  }
  size_t size = 0;
  char *bytes = read_file(argv[1], &size);
  int rc = sub_parse(bytes, size, SUB_FORMAT_AUTO, NULL);
  free(bytes);
  if (rc != SUB_OK) {
    fprintf(stderr, "libsub: %s\n", sub_last_error());
    return rc;
  }
  printf("%s, %d cues\n", sub_format_name(sub_detected_format()), sub_cue_count());
  for (int i = 0; i < sub_cue_count(); i++)
    for (int k = 0; k < sub_cue_line_count(i); k++)
      printf("%d-%d %s\n", sub_cue_start_ms(i), sub_cue_end_ms(i), sub_cue_line(i, k));
  sub_clear();
  return 0;
}
