package org.vizizovive;

/**
 * A conversion that failed, with the library's outcome of it: the result code (101, 102, 104,
 * 105, 106, 107 or 404, see VIZizoVive.h), the stage that decided it, the system's error
 * number, the file it concerns and a one-line message.
 */
public final class ConversionException extends Exception {
    private static final long serialVersionUID = 1L;

    private final int code;
    private final Stage stage;
    private final int systemError;
    private final String path;
    private final Picture picture;

    ConversionException(int code, String resultText, Stage stage, int systemError, String path,
                        String message, Picture picture) {
        super(code + " (" + resultText + ")" + (message.isEmpty() ? "" : ": " + message));
        this.code = code;
        this.stage = stage;
        this.systemError = systemError;
        this.path = path;
        this.picture = picture;
    }

    /** The result code of the conversion: 101, 102, 104, 105, 106, 107 or 404. */
    public int getCode() {
        return code;
    }

    /** The stage of the conversion that decided the result. */
    public Stage getStage() {
        return stage;
    }

    /** errno on POSIX, GetLastError() on Windows, or 0. */
    public int getSystemError() {
        return systemError;
    }

    /** The file the failure concerns, or empty. */
    public String getPath() {
        return path;
    }

    /** What became of the seal picture. */
    public Picture getPicture() {
        return picture;
    }
}
