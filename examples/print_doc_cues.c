/* print_cues.c over libsubdoc: the same output, from a document the host
 * owns instead of libsub's process-wide state. Build it against include/
 * and libsubdoc.so. */
#include <stdio.h>
#include <stdlib.h>
#include <sub_doc.h>

/* The whole of a regular file, or NULL. */
static char *read_file(const char *path, size_t *size) {
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  char *data = NULL;
  long len = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  if (len >= 0 && fseek(f, 0, SEEK_SET) == 0 && (data = malloc((size_t)len + 1)) != NULL)
    *size = fread(data, 1, (size_t)len, f);
  fclose(f);
  return data;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: print_doc_cues FILE\n");
    return 64;
  }
  size_t size = 0;
  char *bytes = read_file(argv[1], &size);
  sub_doc *doc = sub_doc_parse(bytes, size, SUB_FORMAT_AUTO, NULL, 0);
  free(bytes);
  int rc = sub_doc_status(doc);
  if (rc != SUB_OK) {
    fprintf(stderr, "libsub: %s\n", sub_doc_last_error(doc));
  } else {
    printf("%s, %d cues\n", sub_doc_format_name(sub_doc_detected_format(doc)), sub_doc_cue_count(doc));
    for (int i = 0; i < sub_doc_cue_count(doc); i++)
      for (int k = 0; k < sub_doc_cue_line_count(doc, i); k++)
        printf("%d-%d %s\n", sub_doc_cue_start_ms(doc, i), sub_doc_cue_end_ms(doc, i), sub_doc_cue_line(doc, i, k));
  }
  sub_doc_free(doc);
  return rc;
}
