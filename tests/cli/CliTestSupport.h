#pragma once

#include "CliSupport.h"
#include "Subcommands.h"

#include <juce_core/juce_core.h>

#include <sstream>
#include <string>
#include <vector>

// Runs a subcommand in-process, as the dispatcher would, and keeps what it printed.
struct CommandResult
{
    int code = 0;
    std::string out, err;
};

inline CommandResult runCommand (const char* name, int (*entry) (cli::Invocation&), std::vector<std::string> args)
{
    std::ostringstream out, err;
    cli::Invocation invocation { std::move (args), out, err };
    const cli::Subcommand command { name, "", entry };
    CommandResult r;
    r.code = cli::runSubcommand (command, invocation);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The keys of a --report file, in the order written; the README documents each.
inline const std::vector<std::string> reportKeys {
    "verdict", "reason", "fitErrorDb", "memory", "memoryAtX", "lagFound", "lagSamples", "memoryLagCancelled",
    "lagExplainsLoop", "cancelLatencyX", "cancelLatencyY", "cancelLatency", "inputLevels", "periodSamples",
    "toneFrequencyHz", "suggestedFrequencyHz", "peakXDbfs", "peakYDbfs", "clippedRunsX", "clippedRunsY", "lowInput",
    "findings",
};

// A --report file's keys in their order, and the object itself.
inline std::vector<std::string> jsonKeys (const juce::var& report)
{
    std::vector<std::string> keys;
    if (auto* object = report.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.push_back (property.name.toString().toStdString());
    return keys;
}
