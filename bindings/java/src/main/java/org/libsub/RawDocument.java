package org.libsub;

/**
 * A parsed document as the native side hands it over: a few flat arrays, so
 * that crossing JNI costs the same handful of calls for any number of cues.
 * The text stays UTF-8 bytes here; {@link Document} decodes it.
 */
final class RawDocument {
  /** Fields per cue in {@link #cues}. */
  static final int CUE_FIELDS = 6;

  static final int START = 0;
  static final int END = 1;
  static final int LINE_COUNT = 2;
  static final int IS_DANMAKU = 3;
  static final int MODE = 4;
  static final int COLOR = 5;

  final int status;
  final int format;
  final byte[] error;
  /** CUE_FIELDS ints per cue. */
  final int[] cues;
  /** The font size of each cue. */
  final float[] fontSizes;
  /** The byte length of every line, cue after cue. */
  final int[] lineSizes;
  /** Every line's bytes, one after the other. */
  final byte[] text;
  final byte[][] warnings;
  final byte[] json;
  /** Null unless the parse asked for the styling. */
  final RawStyles styles;

  RawDocument(int status, int format, byte[] error, int[] cues, float[] fontSizes, int[] lineSizes, byte[] text,
      byte[][] warnings, byte[] json, RawStyles styles) {
    this.status = status;
    this.format = format;
    this.error = error;
    this.cues = cues;
    this.fontSizes = fontSizes;
    this.lineSizes = lineSizes;
    this.text = text;
    this.warnings = warnings;
    this.json = json;
    this.styles = styles;
  }
}
