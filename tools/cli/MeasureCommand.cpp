// tarnwell-probe measure: hosts another plug-in (VST3 or LV2) as the device under test, plays a
// test signal through it and fits its transfer function exactly as fit does with a recording.

#include "Subcommands.h"

#include "FitPipeline.h"
#include "ReportOutput.h"
#include "PluginLoading.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace
{
// Printed by printHelpIfAsked; the ranges it states for --level, --frequency and --latency are the
// ones parseSettings and parseLatencyOption enforce, so a change to one should be made to the
// other.
const char* const measureHelp = R"help(usage: tarnwell-probe measure --plugin PATH|URI [options]
       tarnwell-probe measure --list-plugins

Measures another plug-in (VST3 or LV2) as the device under test: plays a test signal
through it at 48 kHz in blocks of 512 samples (stereo, or mono if that is all it takes),
compensates its latency and fits its static transfer function y = f(x) exactly as
"tarnwell-probe fit" does with a recording. Prints what it did and a report on the
measurement (the verdict good, check or poor with its reason, and the figures behind it);
the table goes to the
files given.

Device:
  --plugin PATH|URI   the plug-in: a .vst3 bundle, an .lv2 bundle, or the URI of an LV2
                      plug-in installed in ~/.lv2, /usr/lib/lv2 or /usr/local/lib/lv2.
                      PATH:NAME picks one plug-in of a bundle that holds several
  --name NAME         which plug-in of the bundle (its name, any case; an LV2 plug-in
                      also by its URI); needed when the bundle holds several
  --list-plugins      print the plug-ins installed in the standard folders of both
                      formats (name, format, path or URI) and stop
  --param ID=VALUE    set a parameter before measuring (repeatable). ID is the parameter's
                      ID (VST3), port symbol or URI (LV2), or its name (any case; see
                      --list-params). VALUE is read in the parameter's own units as the
                      plug-in shows them ("4", "-6 dB", "On"); for a parameter shown in
                      words, a number from 0 to 1 is also taken as its normalised value
                      ("Mute=1")
  --list-params       print the plug-in's parameters (ID, name, value) and stop

Test signal:
  --signal NAME       sine (default), triangle or noise (white, uniform); fit noise with
                      --algorithm odr, as mean follows the back-and-forth of a tone
  --level DB          peak level in dBFS, -60 to 12 (default 0)
  --frequency HZ      of sine and triangle, 1 to 20000 (default 997)

Fit (as fit):
  --algorithm NAME    mean (default) or odr
  --smoothing N       1 to 100 (default 50)
  --length L          16k, 32k, 64k (default) or 128k sample pairs
  --latency auto|S    by default the latency the plug-in reports is compensated; S gives
                      it in samples (fractional, 0 to 48000); "auto" finds it from a burst
                      of noise played before the test signal

Output (at least one):
  --out FILE          the finished table: a .tfunc preset, or CSV for any other name
  --csv FILE          the finished table as CSV lines "x,y" (x from -1 to 1)
  --png FILE          the fitted curve as the plug-in shows it, with the report's
                      verdict (PNG, 720 x 804)
  --report FILE       the report as JSON (its keys are listed in the README)
  --artist NAME       the artist stored in a .tfunc preset (default: the name saved by
                      the plug-in's "Set Artist Name...")
  --help              show this text

Files are replaced only when the whole measurement succeeded. A plug-in that cannot be
loaded, has no audio input or output or stays silent, a bundle of several plug-ins without
--name, and a parameter it does not have or a value it does not take, give one error line
and exit status 1 (2 for a bad command line).

Example:
  tarnwell-probe measure --plugin ~/.vst3/Fuzz.vst3 --param Drive=8 --out Fuzz.tfunc
  tarnwell-probe measure --plugin ~/.vst3/Tape.vst3 --level -6 --latency auto --png tape.png
  tarnwell-probe measure --plugin http://plugin.org.uk/swh-plugins/shaper --param shapep=3 --csv s.csv
)help";

// Handed to loadPlugin and prepareToPlay, and also the divisor in TestSignal, so a tone has the
// frequency asked for only at this rate.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Half a second at 48 kHz; fitAndWrite takes only the newest pairs and checkOutput starts after
// these, so they count neither in the fit nor in the silence check.
constexpr int warmUpSamples = 24000;      // lets filters and envelopes settle before the capture
constexpr int latencyProbeSamples = 32768; // noise for --latency auto, before the warm-up
// Bounds for the lag search of --latency auto: the reported latency plus 1024, clamped to these;
// e.g. reported 0 gives 1024, 3000 gives 4024, 20000 gives 16384.
constexpr int shortestLatencySearch = 1024;
constexpr int longestLatencySearch = 16384;
constexpr double silenceThreshold = 1.0e-7; // -140 dBFS

enum class SignalKind
{
    sine,
    triangle,
    noise
};

// All that parseSettings reads; parameters keep the order given and are set in that order, so a
// later --param for the same parameter overrides an earlier one.
struct MeasureSettings
{
    cli::PluginRequest plugin;
    bool listPlugins = false;
    std::vector<std::pair<std::string, std::string>> parameters; // as given, in order
    bool listParameters = false;
    SignalKind signal = SignalKind::sine;
    double levelDb = 0.0;
    double frequency = 997.0;
    cli::FitChoices choices;
    // Empty when --latency is absent, in which case the latency the plug-in reports is
    // compensated.
    std::optional<cli::LatencyOption> latency;
    cli::FitOutputs outputs;
};

const char* signalName (SignalKind kind)
{
    return kind == SignalKind::triangle ? "triangle" : kind == SignalKind::noise ? "noise" : "sine";
}

// With --list-plugins nothing else is checked, not even --plugin. Otherwise the options are
// checked in this order and the first bad one throws a usage error; --list-params lifts the need
// for an output file.
MeasureSettings parseSettings (const cli::Options& options)
{
    MeasureSettings s;
    s.listPlugins = options.has ("--list-plugins");
    if (s.listPlugins)
        return s;
    const auto plugin = options.get ("--plugin");
    if (! plugin)
        throw cli::usageError ("no plug-in given: use --plugin PATH or URI (see --help)");
    s.plugin = cli::parsePluginRequest (*plugin, options.get ("--name"));

    for (const auto& p : options.getAll ("--param"))
    {
        // Splits at the first '=', so a value may itself hold '=' ("Mode=a=b" gives ID "Mode" and
        // value "a=b"); an empty ID ("=4") or empty value ("Drive=") is rejected.
        const auto eq = p.find ('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == p.size())
            throw cli::usageError ("option --param: '" + p + "' is not ID=VALUE");
        s.parameters.emplace_back (p.substr (0, eq), p.substr (eq + 1));
    }
    s.listParameters = options.has ("--list-params");

    if (const auto sig = options.get ("--signal"))
    {
        // Compared in lower case, so "Sine" is accepted; the error quotes the spelling the user
        // typed.
        const auto name = cli::lowerCase (*sig);
        if (name == "sine")
            s.signal = SignalKind::sine;
        else if (name == "triangle")
            s.signal = SignalKind::triangle;
        else if (name == "noise")
            s.signal = SignalKind::noise;
        else
            throw cli::usageError ("option --signal: '" + *sig + "' is not sine, triangle or noise");
    }
    if (const auto l = options.get ("--level"))
    {
        s.levelDb = cli::parseNumber ("--level", *l);
        if (s.levelDb < -60.0 || s.levelDb > 12.0)
            throw cli::usageError ("option --level: " + *l + " is outside -60 to 12 dBFS");
    }
    if (const auto f = options.get ("--frequency"))
    {
        s.frequency = cli::parseNumber ("--frequency", *f);
        if (s.frequency < 1.0 || s.frequency > 20000.0)
            throw cli::usageError ("option --frequency: " + *f + " is outside 1 to 20000 Hz");
    }

    s.choices = cli::parseFitChoices (options);
    // A latency given in samples must lie in 0 to 48000 (one second), so a given one is never
    // negative; only the search of --latency auto can yield a negative delay.
    s.latency = cli::parseLatencyOption (options, 0.0, sampleRate);
    s.outputs = cli::parseFitOutputs (options);
    if (! s.outputs.any() && ! s.listParameters)
        throw cli::usageError ("nothing to write: give --out, --csv, --png or --report (see --help)");
    return s;
}

//==================================================================================================
// The test signal, sample by sample and without gaps across the calls.
class TestSignal
{
public:
    TestSignal (SignalKind k, double peak, double hz) : kind (k), amplitude (peak), frequency (hz) {}

    // The phase is computed from the sample index, not accumulated, so no rounding drift builds
    // up; e.g. 997 Hz at index 48 gives 997 * 48 / 48000 = 0.997. Noise ignores the phase but
    // still advances the index.
    double next()
    {
        const double phase = std::fmod (frequency * (double) index++ / sampleRate, 1.0);
        switch (kind)
        {
            case SignalKind::noise:
                return amplitude * (2.0 * random.nextDouble() - 1.0);
            case SignalKind::triangle:
            {
                // Traced: phase 0 gives p = 0.25 and output 0; phase 0.25 gives p = 0.5 and the
                // peak +amplitude; phase 0.75 gives p = 0 and -amplitude.
                const double p = std::fmod (phase + 0.25, 1.0); // starts at 0, rising
                return amplitude * (1.0 - 4.0 * std::abs (p - 0.5));
            }
            case SignalKind::sine:
            default:
                // Also the fallback for any kind not handled above.
                return amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * phase);
        }
    }

private:
    SignalKind kind;
    double amplitude, frequency;
    juce::int64 index = 0;
    // Each TestSignal has its own generator with this seed, so the latency burst and a noise test
    // signal both start from the same sequence.
    juce::Random random { 0x7a3d11 }; // the same noise on every run
};

//==================================================================================================
// Hosting.
// Main input and output in stereo, else mono, with any other bus off where the plug-in lets
// it be; returns the number of channels of the main input.
int arrangeBuses (juce::AudioPluginInstance& plugin, const std::string& name)
{
    // Both directions need a bus 0, since every layout tried below writes it.
    if (plugin.getBusCount (true) < 1)
        throw cli::Failure (name + " has no audio input (an instrument?)");
    if (plugin.getBusCount (false) < 1)
        throw cli::Failure (name + " has no audio output");

    // Tried in order: stereo with the other buses off, stereo with them as they are, then mono
    // likewise; the first layout the plug-in accepts wins and its size (2 or 1) is returned.
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        for (const bool othersOff : { true, false })
        {
            // Each attempt starts again from the current layout, so nothing of an earlier attempt
            // carries into the next.
            auto layout = plugin.getBusesLayout();
            layout.inputBuses.getReference (0) = set;
            layout.outputBuses.getReference (0) = set;
            if (othersOff)
            {
                for (int i = 1; i < layout.inputBuses.size(); ++i)
                    layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();
                for (int i = 1; i < layout.outputBuses.size(); ++i)
                    layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();
            }
            if (plugin.setBusesLayout (layout))
                return set.size();
        }
    }

    // Whatever it insists on, as long as the main buses carry audio.
    if (plugin.getMainBusNumInputChannels() < 1)
        throw cli::Failure (name + " has no audio input (an instrument?)");
    if (plugin.getMainBusNumOutputChannels() < 1)
        throw cli::Failure (name + " has no audio output");
    // May be more than two channels; runMeasureCommand then prints the count instead of "mono" or
    // "stereo".
    return plugin.getMainBusNumInputChannels();
}

// A parameter without a hosted ID is named by its index as text ("3"); findParameter matches
// --param keys against this and listParameters prints it, so what is listed is what can be given.
juce::String idOf (juce::AudioProcessorParameter& p)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
    {
        // JUCE's LV2 hosting puts "sym:" before a control port's symbol and "des:" before a
        // parameter's URI; the user knows them without.
        const auto id = hosted->getParameterID();
        // E.g. "sym:gain" is shown and matched as "gain".
        return id.startsWith ("sym:") || id.startsWith ("des:") ? id.substring (4) : id;
    }
    return juce::String (p.getParameterIndex());
}

// An exact ID match (case-sensitive) returns at once, even if names also match; names are compared
// ignoring case and surrounding spaces, and only a single name match is accepted.
juce::AudioProcessorParameter& findParameter (juce::AudioPluginInstance& plugin, const std::string& key, const std::string& name)
{
    const auto wanted = juce::String::fromUTF8 (key.c_str()).trim();
    std::vector<juce::AudioProcessorParameter*> byName;
    for (auto* p : plugin.getParameters())
    {
        if (idOf (*p) == wanted)
            return *p;
        if (p->getName (1024).trim().equalsIgnoreCase (wanted))
            byName.push_back (p);
    }
    if (byName.size() == 1)
        return *byName.front();
    if (byName.size() > 1)
        throw cli::Failure (name + " has several parameters named '" + key + "'; give its ID (see --list-params)");
    throw cli::Failure (name + " has no parameter '" + key + "' (see --list-params)");
}

// Leading number of a text the plug-in shows, and the tolerance its decimals imply.
std::optional<std::pair<double, double>> shownNumber (const juce::String& text)
{
    // Text that does not begin with a number ("On") or that reads as infinite or NaN gives
    // nullopt.
    const std::string s = text.trim().toStdString();
    char* end = nullptr;
    const double v = std::strtod (s.c_str(), &end);
    if (end == s.c_str() || ! std::isfinite (v))
        return std::nullopt;
    const auto number = std::string (s.c_str(), (std::size_t) (end - s.c_str()));
    const auto dot = number.find ('.');
    const int decimals = dot == std::string::npos ? 0 : (int) (number.size() - dot - 1);
    // The tolerance is half a unit in the last shown decimal: "-6.0 dB" gives -6 and 0.05, "4"
    // gives 4 and 0.5; decimals are capped at 9.
    return std::make_pair (v, 0.5 * std::pow (10.0, -std::min (decimals, 9)));
}

// The normalised value for VALUE: in the parameter's own units when the plug-in reads it back
// as given, else a number in 0..1 as the normalised value itself.
float normalisedValue (juce::AudioProcessorParameter& parameter, const std::string& key, const std::string& value, const std::string& name)
{
    // The text is parsed to a normalised value, clamped to 0..1, then shown back as the plug-in
    // would display it; the checks below decide from that round trip whether the plug-in
    // understood the text.
    const auto text = juce::String::fromUTF8 (value.c_str()).trim();
    const float v = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text));
    const auto shown = parameter.getText (v, 1024).trim();

    // A number, possibly with a unit after it ("-6 dB"), is compared by value. Only a parameter
    // that shows words (On/Off, choices) takes a plain number as its normalised value; for one
    // that shows numbers, a value it does not read back is out of its range.
    if (const auto given = shownNumber (text))
    {
        const double asNumber = given->first;
        const auto read = shownNumber (shown);
        // Accepted when the read-back number is within the shown precision plus a small relative
        // slack: "-6 dB" shown as "-6.0 dB" passes (0 <= 0.05 + 0.0006); "30" clamped and shown as
        // "24.0" fails (6 > 0.05 + 0.003).
        if (read && std::abs (read->first - asNumber) <= read->second + 1.0e-4 * std::max (1.0, std::abs (asNumber)))
            return v;

        const auto plain = text.toStdString();
        char* end = nullptr;
        std::strtod (plain.c_str(), &end);
        // True only when the whole text is a number, so "1" qualifies and "1 dB" does not.
        const bool plainNumber = end == plain.c_str() + plain.size();
        // Taken as normalised only when the plug-in shows this parameter in words (no number read
        // back) and the number lies in 0..1, e.g. "Mute=1".
        if (! read && plainNumber && asNumber >= 0.0 && asNumber <= 1.0)
            return (float) asNumber;
    }
    else if (shown.equalsIgnoreCase (text))
    {
        return v;
    }

    // The message shows how the plug-in read the value and what it shows at normalised 0 and 1, as
    // the range to choose from.
    throw cli::Failure (name + " does not take " + key + "=" + value + ": it reads it as '" + shown.toStdString()
                        + "', its values run from '" + parameter.getText (0.0f, 1024).trim().toStdString() + "' to '"
                        + parameter.getText (1.0f, 1024).trim().toStdString() + "'");
}

// Tab-separated, one line per parameter, with the unit label after the value when the plug-in
// gives one.
void listParameters (juce::AudioPluginInstance& plugin, std::ostream& out)
{
    out << "ID\tName\tValue\n";
    for (auto* p : plugin.getParameters())
    {
        auto value = p->getCurrentValueAsText().trim();
        if (const auto label = p->getLabel().trim(); label.isNotEmpty())
            value << " " << label;
        out << idOf (*p) << "\t" << p->getName (1024).trim() << "\t" << value << "\n";
    }
}

// Plays n samples of the signal through the plug-in, block by block, on every channel of its
// main input; appends what went in and what came out of the first output channel.
void play (juce::AudioPluginInstance& plugin, TestSignal& signal, int n, std::vector<double>& x, std::vector<double>& y)
{
    // processBlock uses one buffer for input and output, so it needs the larger of the two channel
    // counts.
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int mainIn = plugin.getMainBusNumInputChannels();
    // The main buses' first channels are looked up, not assumed to be channel 0.
    const int inputOffset = plugin.getChannelIndexInProcessBlockBuffer (true, 0, 0);
    const int outputChannel = plugin.getChannelIndexInProcessBlockBuffer (false, 0, 0);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < n; done += blockSize)
    {
        const int count = std::min (blockSize, n - done);
        // The last block may be short, e.g. n = 1000 plays 512 then 488; avoidReallocating keeps
        // the storage.
        buffer.setSize (channels, count, false, false, true);
        // The output of the previous block is still in the buffer; channels the signal does not
        // fill must be silent.
        buffer.clear();
        for (int i = 0; i < count; ++i)
        {
            const double s = signal.next();
            x.push_back ((float) s); // what the plug-in really gets
            for (int c = 0; c < mainIn; ++c)
                buffer.setSample (inputOffset + c, i, (float) s);
        }
        midi.clear();
        plugin.processBlock (buffer, midi);
        const float* out = buffer.getReadPointer (outputChannel);
        // Both vectors grow by count each block, so x[i] and y[i] stay paired sample for sample.
        y.insert (y.end(), out, out + count);
    }
}

// Any non-finite sample fails at once; otherwise the peak from 'from' onwards must exceed
// silenceThreshold. The burst is checked from 0, the capture from after the warm-up.
void checkOutput (const std::vector<double>& y, std::size_t from, const std::string& name)
{
    double peak = 0.0;
    for (std::size_t i = from; i < y.size(); ++i)
    {
        if (! std::isfinite (y[i]))
            throw cli::Failure (name + " puts out samples that are not finite (NaN or infinity)");
        peak = std::max (peak, std::abs (y[i]));
    }
    if (peak <= silenceThreshold)
        throw cli::Failure (name + " produces silence: its output stays below -140 dBFS");
}
} // namespace

// Parsing runs before JUCE is initialised, so a bad command line fails without hosting anything;
// outputs are written by fitAndWrite before anything is printed.
int runMeasureCommand (cli::Invocation& invocation)
{
    if (cli::printHelpIfAsked (invocation, measureHelp))
        return 0;

    const cli::Options options (invocation.args,
                                { { "--plugin" }, { "--name" }, { "--list-plugins", false }, { "--param", true, true },
                                  { "--list-params", false }, { "--signal" },
                                  { "--level" }, { "--frequency" }, { "--algorithm" }, { "--smoothing" }, { "--length" },
                                  { "--latency" }, { "--out" }, { "--csv" }, { "--png" }, { "--report" }, { "--artist" } });
    const MeasureSettings s = parseSettings (options);

    // Hosting wants a message thread; this one is it.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Runs after the initialiser, since findInstalledPlugins makes the plug-in formats.
    if (s.listPlugins)
    {
        invocation.out << "Name\tFormat\tPath or URI\n";
        for (const auto& p : cli::findInstalledPlugins())
            invocation.out << p.name << "\t" << p.format << "\t" << p.location << "\n";
        return 0;
    }

    // loaded lives until return; its bundleAccess keeps any temporary LV2 link folder alive as
    // long as the instance.
    const auto loaded = cli::loadPlugin (s.plugin, sampleRate, blockSize);
    auto& plugin = loaded.instance;
    const std::string name = plugin->getName().toStdString();
    const int channels = arrangeBuses (*plugin, name);

    // Any unknown parameter or rejected value throws a Failure, before anything is measured or
    // written.
    const auto setParameters = [&]
    {
        for (const auto& [key, value] : s.parameters)
        {
            auto& parameter = findParameter (*plugin, key, name);
            parameter.setValueNotifyingHost (normalisedValue (parameter, key, value, name));
        }
    };

    if (s.listParameters)
    {
        // Set first so the listing shows the values as given with --param.
        setParameters();
        listParameters (*plugin, invocation.out);
        return 0;
    }

    // JUCE's LV2 hosting makes the plug-in anew in prepareToPlay from its saved state, which
    // lacks a value set but not yet processed: the parameters are set after it.
    plugin->prepareToPlay (sampleRate, blockSize);
    setParameters();
    {
        // The parameters reach the plug-in with its first block; a latency it announces in
        // return arrives as a message.
        TestSignal silence (SignalKind::sine, 0.0, 0.0);
        std::vector<double> ignoredX, ignoredY;
        // One block of zeros (amplitude 0); its input and output are discarded.
        play (*plugin, silence, blockSize, ignoredX, ignoredY);
        // 10 ms of message handling, so a latency change posted during that block is seen by
        // getLatencySamples.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    const int reported = plugin->getLatencySamples();

    // dBFS to linear peak: 0 gives 1.0, -6 about 0.501, +12 about 3.98.
    const double peak = std::pow (10.0, s.levelDb / 20.0);
    std::vector<double> x, y;

    // The latency: reported, given, or found from a noise burst (a periodic test signal
    // would leave it ambiguous by half a period).
    double latency = reported;
    std::string latencyNote = "reported by the plug-in";
    if (s.latency && ! s.latency->automatic)
    {
        latency = s.latency->samples;
        latencyNote = "given; the plug-in reports " + std::to_string (reported);
    }
    else if (s.latency)
    {
        // Lags up to the reported latency plus 1024, clamped to 1024..16384; a longer latency
        // cannot be found this way.
        const int search = std::clamp (reported + shortestLatencySearch, shortestLatencySearch, longestLatencySearch);
        TestSignal burst (SignalKind::noise, peak, 0.0);
        // The burst plus twice the search width and a margin, e.g. search 1024 plays 32768 + 2064
        // = 34832 samples.
        play (*plugin, burst, latencyProbeSamples + 2 * (search + 8), x, y);
        checkOutput (y, 0, name);
        latency = cli::findLatency (x, y, search);
        latencyNote = "found; the plug-in reports " + std::to_string (reported);
        // Emptied so the capture starts fresh; the plug-in keeps running, and the warm-up follows
        // anyway.
        x.clear();
        y.clear();
    }

    // Enough pairs that the fit gets the whole length after the latency is taken off.
    const double shift = std::abs (latency);
    // Whole samples of shift are added, plus two more when it is fractional: length 65536 with
    // latency 12 gives 65548, with 12.5 gives 65536 + 13 + 2 = 65551.
    const std::size_t pairs = s.choices.length + (std::size_t) std::ceil (shift) + (shift == std::floor (shift) ? 0 : 2);
    TestSignal signal (s.signal, peak, s.frequency);
    // Warm-up and capture in one run, so the capture follows the warm-up without a gap.
    play (*plugin, signal, warmUpSamples + (int) pairs, x, y);
    plugin->releaseResources();
    // Only the capture after the warm-up is checked.
    checkOutput (y, (std::size_t) warmUpSamples, name);

    juce::String what = signalName (s.signal);
    if (s.signal != SignalKind::noise)
        what << " " << juce::String (s.frequency) << " Hz";
    what << " at " << juce::String (s.levelDb) << " dBFS";

    cli::FitSource source;
    source.title = plugin->getName();
    source.notes = what + ", latency " + juce::String (cli::formatSamples (latency)) + " samples";
    source.xName = "the test signal";
    source.yName = "the output of " + name;
    source.sampleRate = sampleRate;
    // A positive latency (Y late) delays X by it, a negative one delays Y: 12 gives lags 12 and 0,
    // -3 gives 0 and 3.
    const auto estimate = cli::fitAndWrite (x, y, pairs, std::max (latency, 0.0), std::max (-latency, 0.0), s.choices, s.outputs, source);

    invocation.out << "Plug-in: " << name << " (" << loaded.location << ")\n"
                   << "Signal:  " << what << " peak, " << (int) sampleRate << " Hz in blocks of " << blockSize << ", "
                   << (channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string (channels) + " channels") << "\n"
                   << "Latency: " << cli::formatSamples (latency) << " samples (" << latencyNote << ")\n";
    // rawTable is left out, as --raw-out is not among this command's options.
    for (const auto& file : { s.outputs.table, s.outputs.csv, s.outputs.picture, s.outputs.report })
        if (file)
            invocation.out << "Wrote:   " << file->getFullPathName() << "\n";
    // The report comes last, after every file has been written.
    invocation.out << cli::reportText (estimate.report);
    return 0;
}
