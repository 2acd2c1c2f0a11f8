package example;

import java.nio.file.Files;
import java.nio.file.Paths;

import org.vizizovive.ConversionException;
import org.vizizovive.Outcome;
import org.vizizovive.SealConverter;

/** Converts one record with the producer's key: ConvertRecord KEYFILE INPUT OUTPUT. */
public final class ConvertRecord {
    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.err.println("usage: ConvertRecord KEYFILE INPUT OUTPUT");
            System.exit(2);
        }
        SealConverter.setPayloadKey(Files.readAllBytes(Paths.get(args[0])));
        try {
            Outcome outcome = SealConverter.convert(args[1], args[2]);
            System.out.println("result 0, picture " + outcome.getPicture());
        } catch (ConversionException error) {
            System.out.println("result " + error.getCode() + " at " + error.getStage() + ": "
                + error.getMessage());
            System.exit(1);
        }
    }
}
