package org.vizizovive;

/** What became of the seal picture (KT_PICTURE_ in VIZizoVive.h). */
public enum Picture {
    /** The conversion ended before the re-saver had it. */
    NONE,
    /** Re-saved: only what shows was kept. */
    CLEAN,
    /** Kept as it came: not a GIF that decodes. */
    NOT_GIF,
    /** Kept as it came: beyond the re-saver's budget. */
    DECLINED,
    /** Kept as it came: the re-save failed (see the picture's reason). */
    RESAVE_FAILED;

    static Picture of(int code) {
        Picture[] all = values();
        return code >= 0 && code < all.length ? all[code] : NONE;
    }
}
