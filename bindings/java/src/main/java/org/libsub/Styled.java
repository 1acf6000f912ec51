package org.libsub;

import java.util.List;
import java.util.Objects;

/** The plain text and the styling of one cue. Immutable. */
public final class Styled {
  private final String text;
  private final int align;
  private final boolean hasPosition;
  private final float positionX;
  private final float positionY;
  private final List<Span> spans;

  Styled(String text, int align, boolean hasPosition, float positionX, float positionY, List<Span> spans) {
    this.text = text;
    this.align = align;
    this.hasPosition = hasPosition;
    this.positionX = positionX;
    this.positionY = positionY;
    this.spans = spans;
  }

  /** The cue's text without markup, references decoded, lines joined by "\n", blank lines left out. */
  public String text() {
    return text;
  }

  /** 1 to 9 as on a numeric keypad (2 bottom centre, 8 top centre), or 0 when the format gives none. */
  public int align() {
    return align;
  }

  /** Whether the format gives an anchor point ({@link #positionX()}, {@link #positionY()}). */
  public boolean hasPosition() {
    return hasPosition;
  }

  /** The anchor's x in the source's own coordinates (ASS PlayRes). */
  public float positionX() {
    return positionX;
  }

  /** The anchor's y in the source's own coordinates. */
  public float positionY() {
    return positionY;
  }

  /** The runs of text in reading order, unmodifiable. */
  public List<Span> spans() {
    return spans;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof Styled)) return false;
    Styled that = (Styled) other;
    return text.equals(that.text) && align == that.align && hasPosition == that.hasPosition
        && Float.compare(positionX, that.positionX) == 0 && Float.compare(positionY, that.positionY) == 0
        && spans.equals(that.spans);
  }

  @Override
  public int hashCode() {
    return Objects.hash(text, align, hasPosition, positionX, positionY, spans);
  }

  @Override
  public String toString() {
    return "Styled{\"" + text + "\", align=" + align + (hasPosition ? ", pos=" + positionX + "," + positionY : "")
        + ", " + spans + "}";
  }
}
