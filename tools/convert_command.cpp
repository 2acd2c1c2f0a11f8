// vizizovive convert: runs the export on one input file, as a host does.
#include <iostream>
#include <memory>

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
    bool quiet = false;
};

// What one conversion gave: its result and its report.
struct Conversion {
    int result = 0;
    ResultReport report;
};

// "-" as the input: standard input converted in memory, its output written by the command
// (whole or not at all, or to standard output).
Conversion ConvertStandardInput(const ConvertOptions &options) {
    const std::string text = ReadBytes(STANDARD_STREAM, "input");
    char *converted = nullptr;
    std::size_t length = 0;
    Conversion conversion;
    KTOutcome outcome = NewOutcome();
    conversion.result =
        KTConvertBufferEx(text.data(), text.size(), &converted, &length, 0, &outcome);
    const std::unique_ptr<char, void (*)(char *)> owned(converted, KTFreeBuffer);
    conversion.report = ReportResult(outcome, text.substr(0, text.find('\0')));
    if (conversion.result == KT_RESULT_OK) {
        WriteBytes(options.output, std::string(converted, length));
    }
    return conversion;
}

// A file as the input: the export's own conversion of files, its output on standard output
// through a private file of the command's for "-".
Conversion ConvertInputFile(const ConvertOptions &options) {
    const bool toStandardOutput = IsStandardStream(options.output);
    const std::unique_ptr<ScratchFile> output =
        toStandardOutput ? std::make_unique<ScratchFile>() : nullptr;
    const std::string outputPath = output ? output->Path() : options.output;
    Conversion conversion;
    KTOutcome outcome = NewOutcome();
    conversion.result = KTConvertFileEx(options.input.c_str(), outputPath.c_str(), 0, &outcome);
    conversion.report = ReportConversion(outcome, options.input);
    if (toStandardOutput && conversion.result == KT_RESULT_OK) {
        WriteBytes(STANDARD_STREAM, ReadBytes(outputPath, "output"));
    }
    return conversion;
}

int RunConvert(const ConvertOptions &options) {
    // The input is often the only copy of the record, and the key the only copy of the key.
    RefuseWritingOverReads({{options.input, "input"}, {options.key.Path(), "--key"}},
                           {{options.output, "output"}});
    options.key.UseForConversions();
    UseCodePage(options.codePage);
    const bool toStandardOutput = IsStandardStream(options.output);
    // A signal waits for the conversion, which then leaves its output whole or not at all, and
    // for the report, so that the process ends by returning and takes its picture workspace
    // with it.
    InterruptWatch watch;
    const OutputModeLimit outputMode({options.input});
    const TraceEcho echo(options.verbose);
    const Conversion conversion =
        IsStandardStream(options.input) ? ConvertStandardInput(options) : ConvertInputFile(options);
    const int result = conversion.result;
    const ResultReport &report = conversion.report;
    if (const int signal = InterruptWatch::Caught()) {
        std::cerr << PROGRAM_NAME << " convert: interrupted by " << SignalName(signal)
                  << " after the conversion finished\n";
        return 128 + signal;
    }
    // Standard output carries data only: merge data for "-", or the JSON asked for (on
    // standard error where the merge data takes standard output). The report line is for the
    // operator: standard error, so that "convert ... >/dev/null" still says why it failed.
    if (options.json) {
        nlohmann::ordered_json json{{"input", options.input}, {"output", options.output}};
        json.update(ReportJson(report));
        (toStandardOutput ? std::cerr : std::cout) << JsonText(json) << "\n";
    } else if (!options.quiet || result != KT_RESULT_OK) {
        std::cerr << ReportLine(report) << "\n";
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
        "meaning and the likely cause of a failure on standard error (with -q only a failure's); "
        "with -v the trace lines go there too as they come. Standard output carries only data: "
        "the merge data where OUTPUT is '-', or the --json object. '-' as INPUT reads standard "
        "input. An OUTPUT that is the "
        "input or the key file (by any name or link) is refused. The key is --key, else the file "
        "that VIZIZOVIVE_KEY_FILE names. On SIGINT or SIGTERM the running conversion finishes "
        "(its output whole or not at all) and the command exits 130 or 143. Exit status 0 only "
        "for result 0, 1 for another result, 2 for a usage error."));
    command
        ->add_option("INPUT", options->input,
                     "input file: base64 text of a sealed record ('-': standard input)")
        ->required();
    command
        ->add_option("OUTPUT", options->output,
                     "output file to create or replace ('-': standard output)")
        ->required();
    options->key.AddOption(*command);
    AddCodePageOption(*command, options->codePage, "code page of the record texts");
    command->add_flag("--json", options->json,
                      "print the result as a JSON object on standard output (input, output, "
                      "result, meaning, reason, hint, stage, errno, picture)");
    AddQuietAndVerbose(*command, options->quiet, options->verbose,
                       "the conversion's trace lines, on standard error as they come");
    command->callback([options, &exitStatus] { exitStatus = RunConvert(*options); });
}

}  // namespace vizizovive::tools
