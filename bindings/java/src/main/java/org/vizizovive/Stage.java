package org.vizizovive;

/** The stage of a conversion that decided its result (KT_STAGE_ in VIZizoVive.h). */
public enum Stage {
    NONE, ARGUMENTS, INPUT, KEY, UNWRAP, SPLIT, PICTURE, SIGNATURE, DOCUMENT, OUTPUT, DONE;

    static Stage of(int code) {
        Stage[] all = values();
        return code >= 0 && code < all.length ? all[code] : NONE;
    }
}
