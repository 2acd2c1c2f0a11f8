package org.vizizovive;

/** How a conversion that succeeded ended: what became of its seal picture. */
public final class Outcome {
    private final Picture picture;
    private final String pictureReason;

    Outcome(Picture picture, String pictureReason) {
        this.picture = picture;
        this.pictureReason = pictureReason;
    }

    /** Whether the seal picture was re-saved clean, or why it was kept as it came. */
    public Picture getPicture() {
        return picture;
    }

    /** Why the picture was kept as it came; empty when it was re-saved clean. */
    public String getPictureReason() {
        return pictureReason;
    }
}
