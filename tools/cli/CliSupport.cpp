#include "CliSupport.h"

#include "platform/AtomicFileWrite.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace cli
{
bool printHelpIfAsked (Invocation& invocation, const char* help)
{
    for (const auto& a : invocation.args)
    {
        if (a == "--help" || a == "-h")
        {
            invocation.out << help;
            return true;
        }
    }
    return false;
}

int runSubcommand (const Subcommand& command, Invocation& invocation)
{
    try
    {
        return command.run (invocation);
    }
    catch (const Failure& failure)
    {
        invocation.err << "tarnwell-probe " << command.name << ": " << failure.what() << "\n";
        return failure.exitCode;
    }
    catch (const std::exception& e)
    {
        invocation.err << "tarnwell-probe " << command.name << ": " << e.what() << "\n";
        return 1;
    }
}

Options::Options (const std::vector<std::string>& args, const std::vector<OptionDefinition>& definitions)
{
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg.rfind ("--", 0) != 0 || arg.size() < 3)
            throw usageError ("unexpected argument '" + arg + "' (see --help)");

        std::string name = arg, value;
        bool inlineValue = false;
        if (const auto eq = arg.find ('='); eq != std::string::npos)
        {
            name = arg.substr (0, eq);
            value = arg.substr (eq + 1);
            inlineValue = true;
        }

        const OptionDefinition* definition = nullptr;
        for (const auto& d : definitions)
            if (d.name == name)
                definition = &d;
        if (definition == nullptr)
            throw usageError ("unknown option '" + name + "' (see --help)");
        if (values.count (name) != 0 && ! definition->repeatable)
            throw usageError ("option " + name + " given twice");

        if (definition->takesValue)
        {
            if (! inlineValue)
            {
                if (i + 1 >= args.size())
                    throw usageError ("option " + name + " needs a value");
                value = args[++i];
            }
            if (value.empty())
                throw usageError ("option " + name + " needs a value");
        }
        else if (inlineValue)
        {
            throw usageError ("option " + name + " takes no value");
        }
        values[name].push_back (value);
    }
}

std::optional<std::string> Options::get (const std::string& name) const
{
    const auto it = values.find (name);
    if (it == values.end())
        return std::nullopt;
    return it->second.front();
}

std::vector<std::string> Options::getAll (const std::string& name) const
{
    const auto it = values.find (name);
    return it == values.end() ? std::vector<std::string>() : it->second;
}

double parseNumber (const std::string& option, const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod (text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || ! std::isfinite (v))
        throw usageError ("option " + option + ": '" + text + "' is not a number");
    return v;
}

int parseInteger (const std::string& option, const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol (text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || v < -1000000000L || v > 1000000000L)
        throw usageError ("option " + option + ": '" + text + "' is not a whole number");
    return static_cast<int> (v);
}

juce::File fileArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

AudioData readAudioFile (const juce::File& file, juce::int64 newest)
{
    const std::string name = file.getFullPathName().toStdString();
    if (file.isDirectory())
        throw Failure (name + " is a folder, not an audio file");
    if (! file.existsAsFile())
        throw Failure ("no such file: " + name);

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw Failure ("cannot read " + name);

    return readAudioStream (std::move (stream), name, newest);
}

namespace
{
    // JUCE's WAV and AIFF readers allocate what a chunk's header claims before reading the chunk:
    // a damaged or hostile header could ask for gigabytes, or for thousands of entries that are not
    // there. Walks the chunks of a RIFF, RF64 or FORM file and names the first (other than the
    // samples, checked once the reader knows their format) that claims more than the file holds;
    // empty when there is none. Where the chunks the reader must not see start goes to unreadChunks.
    std::string chunkPastTheEnd (juce::InputStream& in, std::vector<juce::int64>& unreadChunks)
    {
        const juce::int64 total = in.getTotalLength();
        char id[4] = {};
        if (total < 12 || ! in.setPosition (0) || in.read (id, 4) != 4)
            return {};

        const bool riff = std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0;
        const bool form = std::memcmp (id, "FORM", 4) == 0;
        std::string found;
        if ((riff || form) && in.setPosition (12))
        {
            for (juce::int64 start = 12; start + 8 <= total;)
            {
                if (in.read (id, 4) != 4)
                    break;
                const auto size = (juce::int64) (juce::uint32) (form ? in.readIntBigEndian() : in.readInt());
                const std::string chunk (id, 4);
                if (size > total - (start + 8))
                {
                    // The samples' own size is judged later, in frames; RF64 keeps it elsewhere.
                    if (chunk != "data" && chunk != "SSND")
                        found = chunk;
                    break;
                }
                // AIFF's marker and comment chunks start with a count that JUCE loops over whatever
                // follows (the count too, when the chunk is too short to hold it): each entry
                // takes at least 8 bytes.
                if (form && (chunk == "MARK" || chunk == "COMT")
                    && (size < 2 || (juce::int64) (juce::uint16) in.readShortBigEndian() * 8 > size - 2))
                {
                    found = chunk;
                    break;
                }
                // JUCE's reader of AIFF's category chunk reads past its buffer on short or odd
                // sizes; the samples never need it, so it is left unread.
                if (form && chunk == "cate")
                    unreadChunks.push_back (start);
                start += 8 + size + (size & 1);
                if (! in.setPosition (start))
                    break;
            }
        }
        in.setPosition (0);
        return found;
    }
}

AudioData readAudioStream (std::unique_ptr<juce::InputStream> stream, const std::string& name, juce::int64 newest)
{
    const juce::int64 available = stream->getTotalLength();
    std::vector<juce::int64> unreadChunks;
    if (const auto chunk = chunkPastTheEnd (*stream, unreadChunks); ! chunk.empty())
        throw Failure (name + " is damaged: its \"" + chunk + "\" chunk claims more than the file holds");
    if (! unreadChunks.empty())
    {
        // Renamed in a copy, such chunks are skipped like any chunk the reader does not know.
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);
        for (const auto at : unreadChunks)
            bytes.copyFrom ("skip", (int) at, 4);
        stream = std::make_unique<juce::MemoryInputStream> (std::move (bytes));
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        throw Failure (name + " is not a WAV or AIFF audio file");

    const juce::int64 total = reader->lengthInSamples;
    const int channels = static_cast<int> (reader->numChannels);
    if (channels < 1 || total < 1)
        throw Failure (name + " holds no samples");

    // What a header claims is checked before anything is allocated or read: a damaged (or hostile)
    // one would otherwise have us read gigabytes of zeros, or spin in JUCE's readers, which make no
    // progress on frames wider than their 5760-byte buffer.
    constexpr int maxChannels = 64;
    if (channels > maxChannels)
        throw Failure (name + " has " + std::to_string (channels) + " channels; at most "
                       + std::to_string (maxChannels) + " can be read");

    // WAV and AIFF hold their samples uncompressed: the length must fit into the bytes there are.
    const auto formatName = reader->getFormatName();
    if (formatName == juce::WavAudioFormat().getFormatName() || formatName == juce::AiffAudioFormat().getFormatName())
    {
        const int bits = (int) reader->bitsPerSample;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
            throw Failure (name + " has " + std::to_string (bits) + "-bit samples, which cannot be read");

        const juce::int64 bytesPerFrame = (juce::int64) channels * (bits / 8);
        if (available >= 0 && total > available / bytesPerFrame)
            throw Failure (name + " is cut short: its header promises " + std::to_string (total)
                           + " samples, more than the file holds");
    }

    const juce::int64 count = newest > 0 ? std::min (total, newest) : total;
    if (count > std::numeric_limits<int>::max())
        throw Failure (name + " is too long");

    juce::AudioBuffer<float> buffer (channels, static_cast<int> (count));
    if (! reader->read (buffer.getArrayOfWritePointers(), channels, total - count, static_cast<int> (count)))
        throw Failure ("cannot read the samples of " + name);

    AudioData data;
    data.sampleRate = reader->sampleRate;
    data.totalLength = total;
    data.channels.resize (static_cast<std::size_t> (channels));
    for (int c = 0; c < channels; ++c)
    {
        const float* src = buffer.getReadPointer (c);
        data.channels[static_cast<std::size_t> (c)].assign (src, src + count);
    }
    return data;
}

DecodedPreset readPresetFile (const juce::File& file)
{
    const std::string name = file.getFullPathName().toStdString();
    if (! file.existsAsFile())
        throw Failure (name + ": no such file");

    // Presets are small; anything far larger is not one, and is not read whole.
    if (file.getSize() > 64 * 1024 * 1024)
        throw Failure (name + ": not a preset (too large)");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        throw Failure (name + ": cannot read the file");

    auto preset = decodePreset (bytes.getData(), bytes.getSize());
    if (! preset.ok)
        throw Failure (name + ": " + preset.error.toStdString());
    return preset;
}

void writeFilesAtomically (const std::vector<std::pair<juce::File, std::string>>& files)
{
    std::vector<std::unique_ptr<platform::StagedFile>> staged;
    for (const auto& [target, text] : files)
    {
        staged.push_back (std::make_unique<platform::StagedFile> (target));
        if (const auto written = staged.back()->write (text.data(), text.size()); written.failed())
            throw Failure (written.getErrorMessage().toStdString());
    }
    for (auto& file : staged)
        if (const auto moved = file->commit(); moved.failed())
            throw Failure (moved.getErrorMessage().toStdString());
}
} // namespace cli
