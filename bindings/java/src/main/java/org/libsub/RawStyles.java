package org.libsub;

/**
 * The plain text and styling of every cue as the native side hands them over:
 * flat arrays, like {@link RawDocument}. Texts stay UTF-8 bytes here, one
 * after the other in {@link #text}: each cue's plain text, then the text and
 * the font name of each of its spans.
 */
final class RawStyles {
  /** Fields per cue in {@link #cues}. */
  static final int CUE_FIELDS = 4;

  static final int TEXT_SIZE = 0;
  static final int ALIGN = 1;
  static final int HAS_POSITION = 2;
  static final int SPAN_COUNT = 3;

  /** Fields per span in {@link #spans}. */
  static final int SPAN_FIELDS = 6;

  static final int LINE = 0;
  static final int FLAGS = 1;
  static final int HAS_COLOR = 2;
  static final int COLOR = 3;
  static final int SPAN_TEXT_SIZE = 4;
  /** -1 when the span names no font. */
  static final int FONT_SIZE = 5;

  final int[] cues;
  /** x and y of each cue's anchor. */
  final float[] positions;
  /** SPAN_FIELDS ints per span, cue after cue. */
  final int[] spans;
  /** The font size of each span, 0 for the default. */
  final float[] sizes;
  final byte[] text;

  RawStyles(int[] cues, float[] positions, int[] spans, float[] sizes, byte[] text) {
    this.cues = cues;
    this.positions = positions;
    this.spans = spans;
    this.sizes = sizes;
    this.text = text;
  }
}
