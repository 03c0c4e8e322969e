// tarnwell-probe: the command-line companion of the Tarnwell Probe plug-in.

#include "Subcommands.h"

#include <cstring>
#include <iostream>

namespace
{
// Every subcommand: its name, a one-line summary for --help, and its entry point.
const cli::Subcommand subcommands[] = {
    { "fit", "fit a transfer function to a recording of a device's input and output", runFitCommand },
    { "measure", "measure a VST3 or LV2 plug-in as the device under test", runMeasureCommand },
    { "apply", "play a sound file through a measured curve and compare it with the device", runApplyCommand },
    { "inspect", "print what a .tfunc preset holds", runInspectCommand },
    { "demo", "measure a built-in device with the real plug-in, save the preset and a picture", runDemoCommand },
};

// Pads each command name with spaces to ten columns so the summaries line up. "fit" gets seven
// spaces; a name of ten or more characters gets none.
void printUsage (std::ostream& out)
{
    out << "usage: tarnwell-probe <command> [options]\n\n"
           "Commands:\n";
    for (const auto& c : subcommands)
    {
        out << "  " << c.name;
        for (std::size_t i = std::strlen (c.name); i < 10; ++i)
            out << ' ';
        out << c.summary << "\n";
    }
    out << "\nRun 'tarnwell-probe <command> --help' for the options of a command.\n";
}
} // namespace

int main (int argc, char* argv[])
{
    // With no command at all, usage goes to stderr with status 2. An explicit help request prints
    // it to stdout with status 0.
    if (argc < 2)
    {
        printUsage (std::cerr);
        return 2;
    }

    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help")
    {
        printUsage (std::cout);
        return 0;
    }

    for (const auto& command : subcommands)
    {
        if (name == command.name)
        {
            // The subcommand sees only the arguments after its own name, with stdout and stderr as
            // its two streams.
            cli::Invocation invocation { std::vector<std::string> (argv + 2, argv + argc), std::cout, std::cerr };
            return cli::runSubcommand (command, invocation);
        }
    }

    // A name not in the table is a usage error, status 2, the same as a missing command.
    std::cerr << "tarnwell-probe: unknown command '" << name << "' (see tarnwell-probe --help)\n";
    return 2;
}
