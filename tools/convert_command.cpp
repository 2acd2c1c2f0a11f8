// vizizovive convert: runs the export on one input file, as a host does.
#include <iostream>

#include "VIZizoVive.h"
#include "tools/commands.h"
#include "tools/interrupt.h"
#include "tools/result_report.h"
#include "tools/files.h"
#include "tools/json_output.h"
#include "tools/key_option.h"
#include "tools/picture_facts.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
    CommandKey key;
    int codePage = 0;
    bool json = false;
    bool verbose = false;
};

// The output would replace the input, whatever the spelling or the links: refused, since the
// input is often the only copy of the record.
void RefuseOutputOverInput(const ConvertOptions &options) {
    if (SameFile(options.input, options.output)) {
        throw UsageError("the output \"" + options.output +
                         "\" is the input file; nothing was "
                         "converted (choose another output)");
    }
}

int RunConvert(const ConvertOptions &options) {
    RefuseOutputOverInput(options);
    options.key.UseForConversions();
    UseCodePage(options.codePage);
    // A signal waits for the conversion, which then leaves its output whole or not at all, and
    // for the report, so that the process ends by returning and takes its picture workspace
    // with it.
    InterruptWatch watch;
    TraceRecorder recorder(options.verbose);
    TraceRecorder::BeginConversion();
    const int result = KTConverToBStyleMergeData(options.input.c_str(), options.output.c_str());
    const ResultReport report = ReportConversion(result, options.input);
    if (const int signal = InterruptWatch::Caught()) {
        std::cerr << PROGRAM_NAME << " convert: interrupted by " << SignalName(signal)
                  << " after the conversion finished\n";
        return 128 + signal;
    }
    if (options.json) {
        nlohmann::ordered_json json{{"input", options.input}, {"output", options.output}};
        json.update(ReportJson(report));
        PrintJson(json);
    } else {
        std::cout << ReportLine(report) << "\n";
    }
    return result == KT_RESULT_OK ? 0 : 1;
}

}  // namespace

void AddConvertCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App *command = app.add_subcommand(
        "convert", "Convert one input file into merge data, as a host's call does.");
    command->footer(Wrapped(
        "Runs KTConverToBStyleMergeData on INPUT and OUTPUT and prints the result code, its "
        "meaning and the likely cause of a failure; with -v the trace lines go to standard "
        "error as they come. An output "
        "that is the input (by any name or link) is refused. The key is --key, else the file "
        "that VIZIZOVIVE_KEY_FILE names. On SIGINT or SIGTERM the running conversion finishes "
        "(its output whole or not at all) and the command exits 130 or 143. Exit status 0 only "
        "for result 0, 1 for another result, 2 for a usage error."));
    command->add_option("INPUT", options->input, "input file: base64 text of a sealed record")
        ->required();
    command->add_option("OUTPUT", options->output, "output file to create or replace")->required();
    options->key.AddOption(*command);
    AddCodePageOption(*command, options->codePage, "code page of the record texts");
    command->add_flag("--json", options->json,
                      "print the result as a JSON object (input, output, result, meaning, "
                      "reason, hint)");
    command->add_flag("-v,--verbose", options->verbose,
                      "write the conversion's trace lines to standard error");
    command->callback([options, &exitStatus] { exitStatus = RunConvert(*options); });
}

}  // namespace vizizovive::tools
