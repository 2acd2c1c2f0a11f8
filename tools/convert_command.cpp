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
    ApplyConversionSettings(options.keyFile, options.codePage);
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
    AddConversionSettingOptions(*command, options->keyFile, options->codePage);
    command->callback([options, &exitStatus] { exitStatus = RunConvert(*options); });
}

}  // namespace vizizovive::tools
