package org.libsub;

import java.util.List;
import java.util.Objects;

/** One timed cue: its times in milliseconds and its text lines. Immutable. */
public final class Cue {
  private final int startMs;
  private final int endMs;
  private final List<String> lines;
  private final Danmaku danmaku;

  Cue(int startMs, int endMs, List<String> lines, Danmaku danmaku) {
    this.startMs = startMs;
    this.endMs = endMs;
    this.lines = lines;
    this.danmaku = danmaku;
  }

  /** The start in milliseconds (negative when the file says so). */
  public int startMs() {
    return startMs;
  }

  /** The end in milliseconds, as the file gives it (not checked against the start). */
  public int endMs() {
    return endMs;
  }

  /** The text lines, unmodifiable. Bytes that are not UTF-8 read as U+FFFD. */
  public List<String> lines() {
    return lines;
  }

  /** The danmaku attributes, or null for an ordinary cue. */
  public Danmaku danmaku() {
    return danmaku;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof Cue)) return false;
    Cue that = (Cue) other;
    return startMs == that.startMs && endMs == that.endMs && lines.equals(that.lines)
        && Objects.equals(danmaku, that.danmaku);
  }

  @Override
  public int hashCode() {
    return Objects.hash(startMs, endMs, lines, danmaku);
  }

  @Override
  public String toString() {
    return "Cue{" + startMs + "-" + endMs + ", " + lines + (danmaku == null ? "" : ", " + danmaku) + "}";
  }
}
