#pragma once

#include "CliSupport.h"
#include "Subcommands.h"
#include "support/RestrictedChild.h"

#include <fcntl.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// A command line that must fail, and what its one error line must say.
struct ErrorCase
{
    std::string what;
    std::vector<std::string> args;
    int code;
    std::string mentions;
};

// Runs every case: its exit code, nothing on standard output, one line on standard error that
// starts with "tarnwell-probe <name>: " and mentions the expected text, and none of the
// output files exists afterwards.
inline void expectOneLineErrors (const char* name, int (*entry) (cli::Invocation&), const std::vector<ErrorCase>& cases,
                                 const std::vector<std::string>& outputs)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = runCommand (name, entry, c.args);
        EXPECT_EQ (r.code, c.code);
        EXPECT_TRUE (r.out.empty()) << r.out;
        EXPECT_EQ (r.err.rfind ("tarnwell-probe " + std::string (name) + ": ", 0), 0u) << r.err;
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE (r.err.find (c.mentions), std::string::npos) << r.err;
        for (const auto& output : outputs)
            EXPECT_FALSE (juce::File (output).exists()) << output;
    }
}

// Writes channels of equal length as WAV (or AIFF); bits 32 means 32-bit float. Returns the path.
inline std::string writeAudioFile (const juce::File& file, const std::vector<std::vector<double>>& channels, int bits = 32,
                                   double rate = 48000.0, bool aiff = false)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = file.createOutputStream();
    EXPECT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels.size()), bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    stream.release(); // the writer owns it now

    const int n = static_cast<int> (channels[0].size());
    juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), n);
    for (std::size_t c = 0; c < channels.size(); ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (static_cast<int> (c), i, static_cast<float> (channels[c][static_cast<std::size_t> (i)]));
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, n));
    return file.getFullPathName().toStdString();
}

// The keys of a --report file, in the order written; the README documents each.
inline const std::vector<std::string> reportKeys {
    "verdict", "reason", "fitErrorDb", "memory", "memoryAtX", "lagFound", "lagSamples", "memoryLagCancelled",
    "lagExplainsLoop", "cancelLatencyX", "cancelLatencyY", "cancelLatency", "inputLevels", "periodSamples",
    "toneFrequencyHz", "suggestedFrequencyHz", "peakXDbfs", "peakYDbfs", "clippedRunsX", "clippedRunsY", "lowInput",
    "findings",
};

// A parsed JSON object's keys, in the order written.
inline std::vector<std::string> jsonKeys (const juce::var& report)
{
    std::vector<std::string> keys;
    if (auto* object = report.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.push_back (property.name.toString().toStdString());
    return keys;
}

#ifdef TARNWELL_PROBE_EXECUTABLE
// Runs the built tool with the arguments (after its own name) in a forked child under the
// restrictions. Its output streams go through files in scratch, opened before the child gives up
// its privileges. code is the exit status, -1 when the tool died from a signal.
inline CommandResult runBuiltTool (const std::vector<std::string>& args,
                                   const testing_support::ChildRestrictions& restrictions, const juce::File& scratch)
{
    const std::string exe = TARNWELL_PROBE_EXECUTABLE;
    const auto outFile = scratch.getChildFile ("tool-stdout.txt"), errFile = scratch.getChildFile ("tool-stderr.txt");
    const int outFd = ::open (outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open (errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    CommandResult r;
    r.code = testing_support::runRestrictedChild (restrictions, [&]
    {
        std::vector<std::string> all { exe };
        all.insert (all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        if (outFd < 0 || errFd < 0 || dup2 (outFd, 1) < 0 || dup2 (errFd, 2) < 0)
            return 126;
        execv (exe.c_str(), argv.data());
        return 127;
    });
    ::close (outFd);
    ::close (errFd);
    r.out = outFile.loadFileAsString().toStdString();
    r.err = errFile.loadFileAsString().toStdString();
    outFile.deleteFile();
    errFile.deleteFile();
    return r;
}
#endif
