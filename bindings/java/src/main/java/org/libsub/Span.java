package org.libsub;

import java.util.Objects;

/** A run of a cue's text in one style, read from the format's markup. Immutable. */
public final class Span {
  static final int ITALIC = 1;
  static final int BOLD = 2;
  static final int UNDERLINE = 4;
  static final int STRIKE = 8;

  private final int line;
  private final String text;
  private final int flags;
  private final boolean hasColor;
  private final int color;
  private final String font;
  private final float size;

  Span(int line, String text, int flags, boolean hasColor, int color, String font, float size) {
    this.line = line;
    this.text = text;
    this.flags = flags;
    this.hasColor = hasColor;
    this.color = color;
    this.font = font;
    this.size = size;
  }

  /** The cue's line this run belongs to, from 0. */
  public int line() {
    return line;
  }

  /** The run's text, without markup. */
  public String text() {
    return text;
  }

  public boolean italic() {
    return (flags & ITALIC) != 0;
  }

  public boolean bold() {
    return (flags & BOLD) != 0;
  }

  public boolean underline() {
    return (flags & UNDERLINE) != 0;
  }

  public boolean strike() {
    return (flags & STRIKE) != 0;
  }

  /** Whether the markup gives a colour; {@link #color()} is 0 when not. */
  public boolean hasColor() {
    return hasColor;
  }

  /** The colour as 0xRRGGBB. */
  public int color() {
    return color;
  }

  /** The font name, or null for the default font. */
  public String font() {
    return font;
  }

  /** The font size, or 0 for the default size. */
  public float size() {
    return size;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof Span)) return false;
    Span that = (Span) other;
    return line == that.line && text.equals(that.text) && flags == that.flags && hasColor == that.hasColor
        && color == that.color && Objects.equals(font, that.font) && Float.compare(size, that.size) == 0;
  }

  @Override
  public int hashCode() {
    return Objects.hash(line, text, flags, hasColor, color, font, size);
  }

  @Override
  public String toString() {
    return "Span{" + line + ", \"" + text + "\", flags=" + flags + (hasColor ? String.format(", #%06x", color) : "")
        + (font == null ? "" : ", " + font) + (size == 0 ? "" : ", " + size) + "}";
  }
}
