// tarnwell-probe inspect: what a ".tfunc" preset holds.

#include "Subcommands.h"

#include "estimation/EstimationGrid.h"
#include "presets/PresetCodec.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace
{
// Printed by --help. A --help or -h argument returns 0 as soon as the loop reaches it, but an
// unknown option placed earlier throws first.
const char* const inspectHelp = R"(usage: tarnwell-probe inspect FILE.tfunc [--csv]

Prints a transfer-function preset's format version, metadata and table: its size and the
first, last, smallest and largest values. With --csv, prints the table instead, as 16384
lines "x,y" (x from -1 to 1).

A file that is not a valid preset gives one error line and exit status 1.

Example:
  tarnwell-probe inspect "$HOME/.config/Veltrane/Transfer Functions/Demo.tfunc"
)";

// Wraps the text in double quotes as it stands, with no escaping, for the terminal report.
std::string quoted (const juce::String& text)
{
    std::string s (1, '"');
    s += text.toStdString();
    s += '"';
    return s;
}
} // namespace

int runInspectCommand (cli::Invocation& invocation)
{
    std::vector<std::string> files;
    bool csv = false;
    for (const auto& arg : invocation.args)
    {
        if (arg == "--help" || arg == "-h")
        {
            invocation.out << inspectHelp;
            return 0;
        }
        // rfind with position 0 is a prefix test, so anything starting with "--" is an option. A
        // lone "-x" other than -h is taken as a file name.
        if (arg == "--csv")
            csv = true;
        else if (arg.rfind ("--", 0) == 0)
            throw cli::usageError ("unknown option '" + arg + "' (see --help)");
        else
            files.push_back (arg);
    }
    // Both no file and two or more files fail here, before anything is read.
    if (files.size() != 1)
        throw cli::usageError ("give exactly one preset file (see --help)");

    const auto file = cli::fileArgument (files.front());
    const std::string name = file.getFullPathName().toStdString();
    const auto preset = cli::readPresetFile (file);

    if (csv)
    {
        char line[96];
        for (std::size_t k = 0; k < preset.table.size(); ++k)
        {
            // Each index k gives its x through gridX, from -1 at the first entry to 1 at the last.
            // The x value gets 17 significant digits, enough to round-trip a double; y gets nine.
            const int n = std::snprintf (line, sizeof (line), "%.17g,%.9g\n", estimation::gridX ((int) k),
                                         (double) preset.table[k]);
            // Writes exactly the n characters snprintf reports, so no terminating zero reaches the
            // stream.
            invocation.out.write (line, n);
        }
        return 0;
    }

    // One pass finds both ends. minmax_element yields the first smallest and the last largest
    // value when there are ties.
    const auto [lowest, highest] = std::minmax_element (preset.table.begin(), preset.table.end());
    invocation.out << "File:           " << name << "\n"
                   << "Format version: " << preset.formatVersion << "\n"
                   << "Name:           " << quoted (preset.name) << "\n"
                   << "Artist:         " << quoted (preset.artist) << "\n"
                   << "Tags:           " << quoted (preset.tags) << "\n"
                   << "Description:    " << quoted (preset.description) << "\n"
                   << "Table size:     " << preset.tableSize << "\n"
                   << "First value:    " << juce::String (preset.table.front(), 6) << "  (x = -1)\n"
                   << "Last value:     " << juce::String (preset.table.back(), 6) << "  (x = 1)\n"
                   << "Minimum:        " << juce::String (*lowest, 6) << "\n"
                   << "Maximum:        " << juce::String (*highest, 6) << "\n";
    return 0;
}
