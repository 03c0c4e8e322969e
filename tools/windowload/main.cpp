// tarnwell-windowload: what the open plug-in window costs.
//
// Hosts the built plug-in through VST3 as a DAW would, opens its editor in a real window on the
// X server, plays audio in real time on another thread (512-sample blocks at 48 kHz, paced by the
// clock) and reports, for each state of the window, the process's CPU time per second of wall
// time. The X server's own work is not counted (it is another process). The "window" column is
// what the window itself adds: the message and timer threads beyond their time with the window
// closed and the same input.
//
//   xvfb-run -a tarnwell-windowload [--plugin BUNDLE] [--seconds S] [--settle S] [--only TEXT]
//                                   [--glow on|off] [--screenshots DIR]
//
// The glow is switched through the user's theme file in a temporary HOME, which a newly opened
// editor reads. Freezing is a real click (XTest) on the freeze button.

#include "processor/ParameterIds.h"
#include "ui_core/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
    // JUCE's own step of the message loop; with false it sleeps until an event arrives.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    double cpuSeconds (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    // CPU time of each thread of the process so far, in seconds, with its name.
    struct ThreadTimes
    {
        std::map<pid_t, std::pair<std::string, double>> threads;

        static ThreadTimes now()
        {
            ThreadTimes t;
            for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            {
                const auto tid = (pid_t) entry.getFileName().getIntValue();
                std::ifstream stat (entry.getChildFile ("schedstat").getFullPathName().toStdString());
                std::ifstream comm (entry.getChildFile ("comm").getFullPathName().toStdString());
                double nanoseconds = 0.0;
                std::string name;
                if (stat >> nanoseconds)
                {
                    std::getline (comm, name);
                    t.threads[tid] = { name, nanoseconds * 1.0e-9 };
                }
            }
            return t;
        }

        // Time spent since `before` by the threads that match.
        template <typename Predicate>
        double since (const ThreadTimes& before, Predicate matches) const
        {
            double total = 0.0;
            for (const auto& [tid, entry] : threads)
            {
                if (! matches (tid, entry.first))
                    continue;
                const auto old = before.threads.find (tid);
                total += entry.second - (old != before.threads.end() ? old->second.second : 0.0);
            }
            return total;
        }
    };

    // Bare Xvfb has no window manager and JUCE's window code then raises BadAtom errors, which
    // Xlib's default handler would turn into an exit. Anything unexpected is counted and reported.
    std::atomic<int> otherXErrors { 0 }, lastXError { 0 }, lastXRequest { 0 };

    int onXError (Display*, XErrorEvent* event)
    {
        // BadWindow and BadDrawable: the host and the plug-in tear down their nested windows in
        // turn on closing, and a paint may still be on its way.
        if (event->error_code != BadAtom && event->error_code != BadWindow && event->error_code != BadDrawable)
        {
            ++otherXErrors;
            lastXError = event->error_code;
            lastXRequest = event->request_code;
        }
        return 0;
    }

    //==============================================================================================
    // The signals: one second of a 997 Hz tone (a whole number of periods, so it loops without a
    // seam) and the same tone through a soft clip, or silence.
    enum class Input { silence, tone };

    struct Signals
    {
        Signals()
        {
            x.resize ((size_t) sampleRate);
            y.resize ((size_t) sampleRate);
            for (size_t i = 0; i < x.size(); ++i)
            {
                x[i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * (double) i / sampleRate));
                y[i] = (float) std::tanh (2.0 * (double) x[i]);
            }
        }

        std::vector<float> x, y;
    };

    // Plays blocks into the plug-in on its own thread, each at the time it is due.
    class AudioPlayer
    {
    public:
        AudioPlayer (juce::AudioPluginInstance& p, const Signals& s) : plugin (p), signals (s) {}
        ~AudioPlayer() { stop(); }

        void start (Input newInput, bool sidechain)
        {
            stop();
            input = newInput;
            withSidechain = sidechain;
            running = true;
            thread = std::thread ([this] { run(); });
        }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        pid_t threadId() const { return tid.load(); }
        int lateBlocks() const { return late.load(); }

    private:
        void run()
        {
            tid = (pid_t) syscall (SYS_gettid);
            const int channels = plugin.getTotalNumInputChannels();
            juce::AudioBuffer<float> buffer (std::max (channels, plugin.getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            const int mainChannels = plugin.getMainBusNumInputChannels();

            auto due = std::chrono::steady_clock::now();
            const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * blockSize / sampleRate));
            size_t position = 0;

            while (running.load())
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                {
                    auto* out = buffer.getWritePointer (ch);
                    const bool isMain = ch < mainChannels;
                    const auto& source = isMain ? signals.y : signals.x;

                    for (int i = 0; i < blockSize; ++i)
                        out[i] = input == Input::tone && (isMain || withSidechain) ? source[(position + (size_t) i) % source.size()] : 0.0f;
                }

                plugin.processBlock (buffer, midi);
                position = (position + blockSize) % signals.x.size();

                due += period;
                if (std::chrono::steady_clock::now() > due)
                    ++late;
                std::this_thread::sleep_until (due);
            }
        }

        juce::AudioPluginInstance& plugin;
        const Signals& signals;
        Input input = Input::silence;
        bool withSidechain = true;
        std::atomic<bool> running { false };
        std::atomic<pid_t> tid { 0 };
        std::atomic<int> late { 0 };
        std::thread thread;
    };

    //==============================================================================================
    struct Options
    {
        juce::String bundle;
        double seconds = 10.0, settle = 2.0;
        juce::String only;
        juce::File screenshots;
        std::vector<bool> glows { true, false };
    };

    juce::String defaultBundle()
    {
        const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        return exe.getParentDirectory().getChildFile ("TarnwellProbe_artefacts/Release/VST3/Tarnwell Probe.vst3").getFullPathName();
    }

    bool parse (int argc, char** argv, Options& options)
    {
        options.bundle = defaultBundle();
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            const bool hasValue = i + 1 < argc;
            if (arg == "--plugin" && hasValue)        options.bundle = argv[++i];
            else if (arg == "--seconds" && hasValue)  options.seconds = juce::String (argv[++i]).getDoubleValue();
            else if (arg == "--settle" && hasValue)   options.settle = juce::String (argv[++i]).getDoubleValue();
            else if (arg == "--only" && hasValue)     options.only = argv[++i];
            else if (arg == "--glow" && hasValue)     options.glows = { juce::String (argv[++i]) == "on" };
            else if (arg == "--screenshots" && hasValue) options.screenshots = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            else return false;
        }
        return options.seconds > 0.0 && options.settle >= 0.0;
    }

    // Runs the message loop for a while, asleep in poll between events as a DAW's loop is.
    // (runDispatchLoopUntil wakes every millisecond, which would cost more than the window.)
    void pump (double seconds)
    {
        bool due = false;
        juce::Timer::callAfterDelay (std::max (1, (int) std::lround (seconds * 1000.0)), [&due] { due = true; });
        while (! due)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (1024).trim() == name)
                return p;
        return nullptr;
    }

    void setChoice (juce::AudioPluginInstance& plugin, const juce::String& name, int index, int count)
    {
        if (auto* p = parameterNamed (plugin, name))
            p->setValueNotifyingHost (count > 1 ? (float) index / (float) (count - 1) : 0.0f);
        else
            std::cerr << "no parameter named " << name << "\n";
    }

    bool setSidechain (juce::AudioPluginInstance& plugin, bool on)
    {
        auto layout = plugin.getBusesLayout();
        if (layout.inputBuses.size() < 2)
            return ! on;
        layout.inputBuses.getReference (1) = on ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        return plugin.setBusesLayout (layout);
    }

    //==============================================================================================
    // The window and a real pointer on the X server.
    class PluginWindow
    {
    public:
        PluginWindow (juce::AudioPluginInstance& p) : plugin (p), display (XOpenDisplay (nullptr)) {}
        ~PluginWindow()
        {
            close();
            if (display != nullptr)
                XCloseDisplay (display);
        }

        bool open()
        {
            editor.reset (plugin.createEditorIfNeeded());
            if (editor == nullptr)
                return false;
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
            XSetErrorHandler (onXError);
            movePointerAway();
            return true;
        }

        void close()
        {
            if (editor == nullptr)
                return;
            editor->setVisible (false);
            editor->removeFromDesktop();
            editor.reset();
            pump (0.1);
        }

        // A click at a point of the plug-in's window, then the pointer leaves the window.
        void click (juce::Point<int> local)
        {
            if (display == nullptr || editor == nullptr)
                return;
            const auto onScreen = editor->localPointToGlobal (local);
            XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, 0);
            XFlush (display);
            pump (0.1);
            XTestFakeButtonEvent (display, 1, True, 0);
            XFlush (display);
            pump (0.05);
            XTestFakeButtonEvent (display, 1, False, 0);
            XFlush (display);
            pump (0.1);
            movePointerAway();
        }

        // The pixels of an area of the window as the X server holds them.
        std::vector<unsigned long> grab (juce::Rectangle<int> local)
        {
            std::vector<unsigned long> pixels;
            if (display == nullptr || editor == nullptr)
                return pixels;
            XSync (display, False);
            const auto origin = editor->localPointToGlobal (local.getPosition());
            auto* image = XGetImage (display, DefaultRootWindow (display), origin.x, origin.y,
                                     (unsigned) local.getWidth(), (unsigned) local.getHeight(), AllPlanes, ZPixmap);
            if (image == nullptr)
                return pixels;
            for (int y = 0; y < local.getHeight(); ++y)
                for (int x = 0; x < local.getWidth(); ++x)
                    pixels.push_back (XGetPixel (image, x, y));
            XDestroyImage (image);
            return pixels;
        }

        // The whole window as the X server shows it, saved as a PNG file.
        void save (const juce::File& file)
        {
            if (editor == nullptr)
                return;
            const auto area = editor->getLocalBounds();
            const auto pixels = grab (area);
            if (pixels.size() != (size_t) (area.getWidth() * area.getHeight()))
                return;
            juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | (pixels[(size_t) (y * area.getWidth() + x)] & 0xffffffu))));
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

    private:
        void movePointerAway()
        {
            if (display == nullptr)
                return;
            const int screen = DefaultScreen (display);
            XTestFakeMotionEvent (display, screen, DisplayWidth (display, screen) - 2, DisplayHeight (display, screen) - 2, 0);
            XFlush (display);
            pump (0.05);
        }

        juce::AudioPluginInstance& plugin;
        Display* display;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // Where the editor lays out its transport buttons at 700 x 550: the row of 43-pixel buttons
    // starts 24 pixels right of the 68-pixel logo, one every 47 pixels, in the 68-pixel strip.
    const juce::Point<int> freezeButtonCentre { 68 + 24 + 47 + 21, 550 - 68 + 3 + 21 };
    const juce::Rectangle<int> transportArea { 68 + 24, 550 - 68 + 3, 3 * 47, 43 };

    struct Result
    {
        std::string state;
        bool glow;
        double process, message, timers, audio;
    };

    // The busiest thread that none of the columns names, for the report.
    std::string busiestOther (const ThreadTimes& now, const ThreadTimes& before, pid_t mainThread, pid_t audioThread)
    {
        std::string name;
        double most = 0.0;
        for (const auto& [tid, entry] : now.threads)
        {
            if (tid == mainThread || tid == audioThread || entry.first == "JUCE Timer")
                continue;
            const auto old = before.threads.find (tid);
            const double spent = entry.second - (old != before.threads.end() ? old->second.second : 0.0);
            if (spent > most)
            {
                most = spent;
                name = entry.first;
            }
        }
        return name;
    }

    //==============================================================================================
    struct State
    {
        std::string name;
        bool sidechain;
        Input input;
        int view;       // 0 "tfunc", 1 "time"
        int window;     // time window index
        bool frozen;
        bool open = true;
    };

    std::vector<State> states()
    {
        std::vector<State> list;
        // The floors: the host, the audio thread and the plug-in without its window, for each input.
        list.push_back ({ "window closed, silent input", true, Input::silence, 0, 2, false, false });
        list.push_back ({ "window closed, tone", true, Input::tone, 0, 2, false, false });
        list.push_back ({ "silent input", true, Input::silence, 0, 2, false });
        list.push_back ({ "silent input, no sidechain", false, Input::silence, 0, 2, false });
        list.push_back ({ "silent input, time 8k", true, Input::silence, 1, 4, false });
        list.push_back ({ "no sidechain, audio on main", false, Input::tone, 0, 2, false });
        list.push_back ({ "live tfunc", true, Input::tone, 0, 2, false });
        for (int w = 0; w < (int) ParameterChoices::timeWindows.size(); ++w)
            list.push_back ({ std::string ("live time ") + ParameterChoices::timeWindows[(size_t) w].label, true, Input::tone, 1, w, false });
        list.push_back ({ "frozen, settled", true, Input::tone, 0, 2, true });
        return list;
    }
}

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: tarnwell-windowload [--plugin BUNDLE] [--seconds S] [--settle S] [--only TEXT] [--glow on|off]\n                            [--screenshots DIR]\n";
        return 2;
    }

    // A fresh HOME: the theme file written below is the only one the plug-in sees.
    const auto home = juce::File::createTempFile ("windowload-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    XSetErrorHandler (onXError);
    int status = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        XSetErrorHandler (onXError);

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, options.bundle);
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        if (! found.isEmpty())
            plugin = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

        if (plugin == nullptr)
        {
            std::cerr << "cannot load " << options.bundle << (error.isEmpty() ? "" : ": " + error) << "\n";
            status = 1;
        }
        else
        {
            std::cout << "plug-in: " << options.bundle << "\n"
                      << "each state: " << options.settle << " s to settle, then " << options.seconds
                      << " s measured; CPU time per second of wall time, in % of one core\n\n";
            std::printf ("%-30s %-5s %8s %8s   %8s %8s %8s %8s\n", "state", "glow", "process", "window", "message", "timers", "audio", "other");

            Signals signals;
            AudioPlayer player (*plugin, signals);
            PluginWindow window (*plugin);
            std::vector<Result> results;
            std::map<Input, double> floors;
            bool sidechainOn = true;
            bool configured = false;

            for (const bool glow : options.glows)
            {
                auto theme = ui_core::getThemeSettings();
                theme.glowEnabled = glow;
                ui_core::saveThemeSettings (theme);

                for (const auto& state : states())
                {
                    if ((options.only.isNotEmpty() && ! juce::String (state.name).contains (options.only))
                        || (! state.open && glow != options.glows.front()))
                        continue;

                    if (! configured || state.sidechain != sidechainOn)
                    {
                        player.stop();
                        plugin->releaseResources();
                        if (! setSidechain (*plugin, state.sidechain))
                            std::cerr << "the sidechain bus cannot be switched " << (state.sidechain ? "on" : "off") << "\n";
                        plugin->prepareToPlay (sampleRate, blockSize);
                        sidechainOn = state.sidechain;
                        configured = true;
                    }

                    player.start (state.input, state.sidechain);
                    setChoice (*plugin, "Visualization Mode", state.view, (int) ParameterChoices::visualizationModes.size());
                    setChoice (*plugin, "Time Window", state.window, (int) ParameterChoices::timeWindows.size());

                    // A new editor per state: it starts live and reads the theme file.
                    window.close();
                    if (state.open && ! window.open())
                    {
                        std::cerr << "the plug-in has no editor\n";
                        status = 1;
                        break;
                    }

                    // Let the capture fill and the first fit or glow settle.
                    pump (std::max (options.settle, state.frozen ? 1.5 : 0.0));

                    if (state.frozen)
                    {
                        const auto before = window.grab (transportArea);
                        window.click (freezeButtonCentre);
                        pump (0.3);
                        if (window.grab (transportArea) == before)
                            std::cerr << "the freeze click changed nothing on screen\n";
                        pump (options.settle);
                    }

                    const double cpu0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
                    const auto threads0 = ThreadTimes::now();
                    const auto wall0 = std::chrono::steady_clock::now();
                    pump (options.seconds);
                    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
                    const double cpu = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpu0;
                    const auto threads = ThreadTimes::now();
                    const auto mainThread = (pid_t) getpid(), audioThread = player.threadId();
                    const double message = threads.since (threads0, [&] (pid_t t, const std::string&) { return t == mainThread; });
                    const double timers = threads.since (threads0, [] (pid_t, const std::string& n) { return n == "JUCE Timer"; });
                    const double audio = threads.since (threads0, [&] (pid_t t, const std::string&) { return t == audioThread; });

                    auto share = [wall] (double seconds) { return 100.0 * seconds / wall; };
                    results.push_back ({ state.name, glow, share (cpu), share (message), share (timers), share (audio) });
                    const auto& r = results.back();
                    // What the window adds: the message and timer threads' time less theirs with the
                    // window closed and the same input. (The process as a whole is no measure of it:
                    // while a plug-in has no window, its JUCE runs a message thread of its own that
                    // polls every millisecond, and stops it when the host opens the window.)
                    if (! state.open)
                        floors[state.input] = r.message + r.timers;

                    const auto floor = floors.find (state.input);
                    const auto added = state.open && floor != floors.end() ? juce::String (r.message + r.timers - floor->second, 1) + "%"
                                                                           : juce::String ("-");
                    const double other = std::max (0.0, r.process - r.message - r.timers - r.audio);
                    std::printf ("%-30s %-5s %7.1f%% %8s   %7.1f%% %7.1f%% %7.1f%% %7.1f%%%s\n", state.name.c_str(), glow ? "on" : "off",
                                 r.process, added.toRawUTF8(), r.message, r.timers, r.audio, other,
                                 other >= 0.5 ? (" (" + busiestOther (threads, threads0, mainThread, audioThread) + ")").c_str() : "");
                    std::fflush (stdout);
                }
            }

            window.close();
            player.stop();
            plugin->releaseResources();

            std::cout << "\nprocess: the whole process; of it, message: the message thread (the editor's timer, "
                         "painting, the host's loop), timers: JUCE's timer threads, audio: the audio thread, "
                         "other: the rest (a fit's worker; the busiest such thread named). window: what the message and timer threads spend "
                         "beyond their time with the window closed and the same input. Blocks played late: " << player.lateBlocks() << "\n";
            if (otherXErrors.load() > 0)
                std::cout << "unexpected X errors: " << otherXErrors.load() << " (the last: code " << lastXError.load()
                          << " for request " << lastXRequest.load() << ")\n";
        }
    }

    home.deleteRecursively();
    return status;
}
