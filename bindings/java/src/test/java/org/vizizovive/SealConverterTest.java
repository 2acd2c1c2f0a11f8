package org.vizizovive;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The package against the library it carries. The test command gives the example record, the
 * demo key, the C host's output of the record and the refused records (one per result code) as
 * system properties: vizizovive.test.input, .key, .expected, .refused and .version.
 */
class SealConverterTest {
    private static Path property(String name) {
        return Paths.get(System.getProperty("vizizovive.test." + name));
    }

    private final byte[] key;
    private final byte[] expected;

    @TempDir Path folder;

    SealConverterTest() throws Exception {
        key = Files.readAllBytes(property("key"));
        expected = Files.readAllBytes(property("expected"));
    }

    @BeforeEach
    void setKey() {
        SealConverter.setPayloadKey(key);
    }

    @AfterEach
    void dropKey() {
        SealConverter.setPayloadKey(null);
    }

    @Test
    void theLibraryIsTheJarsOwnOfThisVersion() {
        String loaded = SealConverter.nativeLibraryPath();
        assertTrue(loaded.matches(".*vizizovive-[^/\\\\]*[/\\\\](lib)?VIZizoVive\\.(so\\.1|dll)"), loaded);
        assertEquals(System.getProperty("vizizovive.test.version"), SealConverter.version());
        assertEquals("the output file has been written", SealConverter.resultText(0));
    }

    @Test
    void aFileConvertsToTheCHostsBytesWithItsPictureCleaned() throws Exception {
        Path output = folder.resolve("out.txt");
        Outcome outcome = SealConverter.convert(property("input").toString(), output.toString());
        assertArrayEquals(expected, Files.readAllBytes(output));
        assertEquals(Picture.CLEAN, outcome.getPicture());
        assertEquals("", outcome.getPictureReason());
    }

    @Test
    void aBufferConvertsToTheSameBytes() throws Exception {
        assertArrayEquals(expected, SealConverter.convertBuffer(Files.readAllBytes(property("input"))));
    }

    @ParameterizedTest(name = "{0} at stage {1}")
    @CsvSource({"101, UNWRAP", "102, PICTURE", "104, SPLIT", "106, SIGNATURE", "404, INPUT"})
    void eachRefusedRecordIsAnExceptionWithItsCodeAndStage(int code, Stage stage) {
        Path input = property("refused").resolve(code + ".in");
        Path output = folder.resolve(code + ".out");
        ConversionException refused = assertThrows(ConversionException.class,
            () -> SealConverter.convert(input.toString(), output.toString()));
        assertEquals(code, refused.getCode());
        assertEquals(stage, refused.getStage());
        assertFalse(refused.getMessage().isEmpty());
        assertFalse(Files.exists(output));
    }

    @Test
    void aMissingInputNamesItsFileAndTheSystemsError() {
        Path missing = folder.resolve("missing.txt");
        ConversionException refused = assertThrows(ConversionException.class,
            () -> SealConverter.convert(missing.toString(), folder.resolve("o.txt").toString()));
        assertEquals(404, refused.getCode());
        assertEquals(Stage.INPUT, refused.getStage());
        assertEquals(missing.toString(), refused.getPath());
        assertTrue(refused.getSystemError() != 0);
    }

    @Test
    void aWrongKeyIs104() throws Exception {
        SealConverter.setPayloadKey(new byte[SealConverter.PAYLOAD_KEY_LENGTH]);
        ConversionException refused = assertThrows(ConversionException.class,
            () -> SealConverter.convertBuffer(Files.readAllBytes(property("input"))));
        assertEquals(104, refused.getCode());
        assertEquals(Stage.SPLIT, refused.getStage());
    }

    @Test
    void aPictureThatIsNotCleanFailsOnlyWhenAskedTo() {
        String input = property("refused").resolve("107.in").toString();
        ConversionException refused = assertThrows(ConversionException.class,
            () -> SealConverter.convert(input, folder.resolve("strict.txt").toString(), true));
        assertEquals(107, refused.getCode());
        assertEquals(Picture.NOT_GIF, refused.getPicture());
    }

    @Test
    void aKeyOfAnotherLengthIsRefused() {
        assertThrows(IllegalArgumentException.class, () -> SealConverter.setPayloadKey(new byte[359]));
        assertThrows(IllegalArgumentException.class, () -> SealConverter.setCodePage(65001));
    }

    // Each conversion reads an input of its own: a conversion holds its input for itself.
    @Test
    void eightThreadsConvertAtOnce() throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<byte[]>> results = new ArrayList<>();
            for (int i = 0; i < 64; ++i) {
                Path input = Files.copy(property("input"), folder.resolve("thread-" + i + ".in"));
                Path output = folder.resolve("thread-" + i + ".txt");
                results.add(pool.submit(() -> {
                    SealConverter.convert(input.toString(), output.toString());
                    return Files.readAllBytes(output);
                }));
            }
            for (Future<byte[]> result : results) {
                assertArrayEquals(expected, result.get());
            }
        } finally {
            pool.shutdown();
        }
    }
}
