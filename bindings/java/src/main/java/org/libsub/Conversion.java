package org.libsub;

/** A file written in another format by {@link Subtitles#convert}. Immutable. */
public final class Conversion {
  private final String text;
  private final int dropped;

  Conversion(String text, int dropped) {
    this.text = text;
    this.dropped = dropped;
  }

  /** The converted file. */
  public String text() {
    return text;
  }

  /** How many danmaku comments the ASS layout left out (no free lane, or a mode with no ASS form); 0 otherwise. */
  public int dropped() {
    return dropped;
  }

  @Override
  public String toString() {
    return "Conversion{" + text.length() + " chars, dropped=" + dropped + "}";
  }
}
