// vizizovive convert: runs the export on one input file, as a host does.
#include <iostream>

#include "VIZizoVive.h"
#include "tools/commands.h"
#include "tools/tool_support.h"

namespace vizizovive::tools {

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
    std::string keyFile;
    int codePage = 0;
};

int RunConvert(const ConvertOptions &options) {
    if (!options.keyFile.empty()) {
        PayloadKey key;
        ReadKeyFile(options.keyFile, key);
        KTSetPayloadKey(key.Bytes(), static_cast<int>(PAYLOAD_KEY_LENGTH));
    }
    if (options.codePage != 0 && KTSetCodePage(options.codePage) != 0) {
        throw CommandError("code page " + std::to_string(options.codePage) + " is not valid");
    }
    const int result = KTConverToBStyleMergeData(options.input.c_str(), options.output.c_str());
    std::cout << "result " << result << ": " << ResultMeaning(result) << "\n";
    return result == KT_RESULT_OK ? 0 : 1;
}

}  // namespace

void AddConvertCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App *command = app.add_subcommand(
        "convert",
        "Convert one input file into merge data, as a host's call of "
        "KTConverToBStyleMergeData does. Trace lines go to standard error; the result code and "
        "its meaning are printed. Exit status 0 only for result 0.");
    command->add_option("INPUT", options->input, "input file: base64 text of a sealed record")
        ->required();
    command->add_option("OUTPUT", options->output, "output file to create or replace")->required();
    command->add_option("--key", options->keyFile,
                        "payload key file of 360 bytes (default: $VIZIZOVIVE_KEY_FILE, else "
                        "VIZizoVive.key beside the program)");
    command->add_option("--code-page", options->codePage,
                        "multibyte code page of the record texts (default 936)");
    command->callback([options, &exitStatus] { exitStatus = RunConvert(*options); });
}

}  // namespace vizizovive::tools
