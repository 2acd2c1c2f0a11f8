// vizizovive: the conversion for operators, and the producer's side for tests and examples.
#include <iostream>

#include "tools/commands.h"

int main(int argc, char **argv) {
    using namespace vizizovive::tools;
    CLI::App app("vizizovive: converts electronic-seal records into B-style merge data");
    app.set_version_flag("--version", "vizizovive 1.0.0");
    app.require_subcommand(1);
    int exitStatus = 0;
    AddConvertCommand(app, exitStatus);
    AddSealCommand(app, exitStatus);
    AddShowCommand(app, exitStatus);
    AddOpenCommand(app, exitStatus);
    AddBatchCommand(app, exitStatus);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion &version) {
        return app.exit(version);
    } catch (const CLI::ParseError &error) {
        std::cerr << "vizizovive: " << error.what() << " (see vizizovive --help)\n";
        return 2;
    } catch (const UsageError &error) {
        std::cerr << "vizizovive: " << error.what() << " (see vizizovive --help)\n";
        return 2;
    } catch (const CommandError &error) {
        std::cerr << "vizizovive: " << error.what() << "\n";
        return 1;
    }
    return exitStatus;
}
