package org.libsub;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Objects;

/**
 * Parses timed text (subtitles, lyrics, danmaku) with libsub.
 *
 * <pre>{@code
 * Document doc = Subtitles.parse(Files.readAllBytes(path));
 * for (Cue cue : doc.cues())
 *   System.out.println(cue.startMs() + "-" + cue.endMs() + " " + String.join(" / ", cue.lines()));
 * }</pre>
 *
 * Every method is thread-safe: each parse makes its own document, and
 * documents share nothing. The native libraries (libsub_jni and libsubdoc)
 * are loaded from java.library.path, or from the path in the system property
 * {@code org.libsub.library}.
 */
public final class Subtitles {
  private static final List<String> FORMATS = loadFormatNames();

  private Subtitles() {}

  /** Parses with the format recognised from the content and the encoding recognised from the bytes. */
  public static Document parse(byte[] data) throws SubtitleException {
    return parse(data, null, null);
  }

  /**
   * Parses {@code data}.
   *
   * @param data the file's bytes; not kept
   * @param format a name from {@link #formats()}, or null (or "auto") to recognise it from the content
   * @param encoding an encoding name such as "cp1252" or "gbk", or null for UTF-8 (UTF-16 with a
   *     byte-order mark), with text that is not UTF-8 read as Windows-1252
   * @throws SubtitleException when the format is unknown, the text cannot be converted, the data is
   *     empty or no cue is found; {@link SubtitleException#code()} tells which
   */
  public static Document parse(byte[] data, String format, String encoding) throws SubtitleException {
    return parse(data, format, encoding, false);
  }

  /**
   * Parses {@code data} as {@link #parse(byte[], String, String)} does; when {@code styled}, the document
   * also has each cue's plain text and styling ({@link Document#styled()}).
   */
  public static Document parse(byte[] data, String format, String encoding, boolean styled)
      throws SubtitleException {
    Objects.requireNonNull(data, "data");
    RawDocument raw = Native.parse(data, formatId(format), encoding, styled);
    if (raw.status != 0) throw new SubtitleException(raw.status, message(raw));
    return new Document(raw);
  }

  /** Converts with the format and encoding recognised from the data and times unchanged. */
  public static Conversion convert(byte[] data, String to) throws SubtitleException {
    return convert(data, null, null, to, 0);
  }

  /**
   * Parses {@code data} as {@link #parse(byte[], String, String)} does and writes its cues in another
   * format, with the styling of their markup translated to the target's (what it cannot show is dropped).
   *
   * @param to "srt", "vtt", "ass", "lrc", "json" or "text", in any case
   * @param shiftMs milliseconds added to every time (negative: earlier; times stop at 0)
   * @throws IllegalArgumentException for an unknown target
   * @throws SubtitleException when the data does not parse, as parse() would throw
   */
  public static Conversion convert(byte[] data, String format, String encoding, String to, int shiftMs)
      throws SubtitleException {
    Objects.requireNonNull(data, "data");
    Objects.requireNonNull(to, "to");
    int[] status = new int[2];
    byte[] text = Native.convert(data, formatId(format), encoding, to, shiftMs, status);
    String decoded = Document.decode(text, 0, text.length);
    if (status[0] < 0) throw new IllegalArgumentException("unknown target '" + to + "'");
    if (status[0] > 0) throw new SubtitleException(status[0], decoded.isEmpty() ? "parse failed" : decoded);
    return new Conversion(decoded, status[1]);
  }

  /**
   * Recognises the format from the content, or when the content says nothing, from the file name's
   * extension.
   *
   * @param fileName a file name or path, or null
   * @return a name from {@link #formats()}, or null when neither tells
   */
  public static String detect(byte[] data, String fileName) {
    Objects.requireNonNull(data, "data");
    int format = Native.detect(data, fileName);
    return format < 0 ? null : formatName(format);
  }

  /** The names of the formats the library reads, in the order of their ids ("srt", "vtt", ...). */
  public static List<String> formats() {
    return FORMATS;
  }

  static String formatName(int format) {
    return format >= 0 && format < FORMATS.size() ? FORMATS.get(format) : null;
  }

  private static int formatId(String format) throws SubtitleException {
    if (format == null || format.equals("auto")) return -1;
    int id = FORMATS.indexOf(format);
    if (id < 0) throw new SubtitleException(SubtitleException.FORMAT, "unknown format '" + format + "'");
    return id;
  }

  private static String message(RawDocument raw) {
    String text = Document.decode(raw.error, 0, raw.error.length);
    if (!text.isEmpty()) return text;
    return raw.status == SubtitleException.NO_MEMORY ? "out of memory" : "parse failed";
  }

  private static List<String> loadFormatNames() {
    List<String> names = new ArrayList<>();
    for (int id = 0;; id++) {
      byte[] name = Native.formatName(id);
      String text = Document.decode(name, 0, name.length);
      if (text.equals("unknown")) break;
      names.add(text);
    }
    return Collections.unmodifiableList(names);
  }
}
