package org.libsub;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * A parsed file: its format, cues and warnings, and the library's JSON text
 * of it. Immutable and independent of the native library once built, so any
 * number of threads may read it.
 */
public final class Document {
  private final String format;
  private final List<Cue> cues;
  private final List<String> warnings;
  private final byte[] json;
  private volatile String jsonText;
  private final List<Styled> styled;

  Document(RawDocument raw) {
    format = Subtitles.formatName(raw.format);
    cues = decodeCues(raw);
    warnings = decodeAll(raw.warnings);
    json = raw.json;
    styled = raw.styles == null ? null : decodeStyles(raw.styles);
  }

  /** The name of the format that parsed ("srt", "vtt", ... see {@link Subtitles#formats()}). */
  public String format() {
    return format;
  }

  /** The cues in file order, unmodifiable. */
  public List<Cue> cues() {
    return cues;
  }

  /** Non-fatal notes of the parse, each beginning with a tag such as "encoding:"; unmodifiable. */
  public List<String> warnings() {
    return warnings;
  }

  /**
   * The whole document as the library's minified JSON text:
   * {"format":"srt","cues":[{"start":1000,"end":3500,"lines":["Hello"]}]}.
   * Decoded on first use.
   */
  public String json() {
    String text = jsonText;
    if (text == null) {
      text = decode(json, 0, json.length);
      jsonText = text;
    }
    return text;
  }

  /**
   * The plain text and styling of each cue, in the order of {@link #cues()}, unmodifiable; null unless the
   * parse asked for them ({@link Subtitles#parse(byte[], String, String, boolean)}).
   */
  public List<Styled> styled() {
    return styled;
  }

  @Override
  public String toString() {
    return "Document{" + format + ", " + cues.size() + " cues, " + warnings.size() + " warnings}";
  }

  static String decode(byte[] utf8, int offset, int length) {
    // The JVM's decoder replaces every malformed sequence with U+FFFD.
    return new String(utf8, offset, length, StandardCharsets.UTF_8);
  }

  private static List<String> decodeAll(byte[][] texts) {
    String[] out = new String[texts.length];
    for (int i = 0; i < texts.length; i++) out[i] = decode(texts[i], 0, texts[i].length);
    return Collections.unmodifiableList(Arrays.asList(out));
  }

  private static List<Cue> decodeCues(RawDocument raw) {
    int[] table = raw.cues;
    Cue[] cues = new Cue[table.length / RawDocument.CUE_FIELDS];
    int line = 0;
    int offset = 0;
    for (int i = 0; i < cues.length; i++) {
      int base = i * RawDocument.CUE_FIELDS;
      String[] lines = new String[table[base + RawDocument.LINE_COUNT]];
      for (int k = 0; k < lines.length; k++) {
        int size = raw.lineSizes[line++];
        lines[k] = decode(raw.text, offset, size);
        offset += size;
      }
      Danmaku danmaku = table[base + RawDocument.IS_DANMAKU] == 0 ? null
          : new Danmaku(table[base + RawDocument.MODE], table[base + RawDocument.COLOR], raw.fontSizes[i]);
      cues[i] = new Cue(table[base + RawDocument.START], table[base + RawDocument.END],
          Collections.unmodifiableList(Arrays.asList(lines)), danmaku);
    }
    return Collections.unmodifiableList(Arrays.asList(cues));
  }

  private static List<Styled> decodeStyles(RawStyles raw) {
    Styled[] out = new Styled[raw.cues.length / RawStyles.CUE_FIELDS];
    int span = 0;
    int offset = 0;
    for (int i = 0; i < out.length; i++) {
      int base = i * RawStyles.CUE_FIELDS;
      int size = raw.cues[base + RawStyles.TEXT_SIZE];
      String text = decode(raw.text, offset, size);
      offset += size;
      Span[] spans = new Span[raw.cues[base + RawStyles.SPAN_COUNT]];
      for (int k = 0; k < spans.length; k++, span++) {
        int fields = span * RawStyles.SPAN_FIELDS;
        int textSize = raw.spans[fields + RawStyles.SPAN_TEXT_SIZE];
        int fontSize = raw.spans[fields + RawStyles.FONT_SIZE];
        String spanText = decode(raw.text, offset, textSize);
        offset += textSize;
        String font = fontSize < 0 ? null : decode(raw.text, offset, fontSize);
        offset += Math.max(fontSize, 0);
        spans[k] = new Span(raw.spans[fields + RawStyles.LINE], spanText, raw.spans[fields + RawStyles.FLAGS],
            raw.spans[fields + RawStyles.HAS_COLOR] != 0, raw.spans[fields + RawStyles.COLOR], font, raw.sizes[span]);
      }
      out[i] = new Styled(text, raw.cues[base + RawStyles.ALIGN], raw.cues[base + RawStyles.HAS_POSITION] != 0,
          raw.positions[2 * i], raw.positions[2 * i + 1], Collections.unmodifiableList(Arrays.asList(spans)));
    }
    return Collections.unmodifiableList(Arrays.asList(out));
  }
}
