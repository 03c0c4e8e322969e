#pragma once

// Shared pieces of the tarnwell-probe subcommands: option parsing, errors, audio input and
// all-or-nothing file output.

#include "presets/PresetCodec.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli
{
// A failure the user can act on. The dispatcher prints "tarnwell-probe <command>: <message>"
// as one line on standard error and exits with exitCode (2 for usage, 1 otherwise).
class Failure : public std::runtime_error
{
public:
    explicit Failure (const std::string& message, int code = 1) : std::runtime_error (message), exitCode (code) {}
    int exitCode;
};

inline Failure usageError (const std::string& message)
{
    return Failure (message, 2);
}

// What a subcommand receives: its arguments (after the subcommand's name) and the streams.
struct Invocation
{
    std::vector<std::string> args;
    std::ostream& out;
    std::ostream& err;
};

struct Subcommand
{
    const char* name;
    const char* summary;
    int (*run) (Invocation&);
};

// Prints the help text when the arguments ask for it ("--help" or "-h" anywhere); true then.
bool printHelpIfAsked (Invocation& invocation, const char* help);

// Runs a subcommand, turning a Failure or any other exception into one error line and an
// exit code. Returns the subcommand's exit code otherwise.
int runSubcommand (const Subcommand& command, Invocation& invocation);

// "--name value" and "--name=value" options plus flags; anything else is a usage error.
struct OptionDefinition
{
    std::string name; // with the leading dashes, e.g. "--smoothing"
    bool takesValue = true;
    bool repeatable = false; // e.g. "--param", given once per parameter
};

class Options
{
public:
    // Throws a usage Failure for unknown options, missing values, repeats of options that are
    // not repeatable and stray words.
    Options (const std::vector<std::string>& args, const std::vector<OptionDefinition>& definitions);

    bool has (const std::string& name) const { return values.count (name) != 0; }
    // The (first) value of an option.
    std::optional<std::string> get (const std::string& name) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> getAll (const std::string& name) const;

private:
    std::map<std::string, std::vector<std::string>> values;
};

// Strict number parsing: the whole text must be a finite number. The option's name appears
// in the error message.
double parseNumber (const std::string& option, const std::string& text);
int parseInteger (const std::string& option, const std::string& text);

// The samples of an audio file, one vector per channel.
struct AudioData
{
    std::vector<std::vector<double>> channels;
    double sampleRate = 0.0;
    juce::int64 totalLength = 0; // samples in the file; channels may hold only the newest ones
};

// Reads a WAV or AIFF file (any bit depth). When newest > 0 only the last `newest` samples are
// read. Missing, unreadable and non-audio files are Failures naming the file.
AudioData readAudioFile (const juce::File& file, juce::int64 newest = 0);
// The same from a stream (the fuzzer's way in); name stands for the file in messages.
AudioData readAudioStream (std::unique_ptr<juce::InputStream> stream, const std::string& name, juce::int64 newest = 0);

// Writes every (file, text) pair next to its target first (each write, flush and size
// checked) and moves them into place only when all were written, so a failure leaves the old
// files and no half-written output behind.
void writeFilesAtomically (const std::vector<std::pair<juce::File, std::string>>& files);

// Reads and decodes a ".tfunc" preset. Missing, unreadable and malformed files are Failures
// that start with the file's name.
DecodedPreset readPresetFile (const juce::File& file);

// The file an option names, relative to the current directory.
juce::File fileArgument (const std::string& path);
} // namespace cli
