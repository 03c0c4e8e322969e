// The plug-in's editor opened and closed by a VST3 host: bare while audio runs and parameters
// move, with each of its dialogs, menus and popups open, and with a fit running when the host
// lets the plug-in go. The pointer and buttons are the X server's own (XTEST), so the plug-in's
// own event handlers see what a user's hand would give them.
#include "editor/ArtistNameDialog.h"
#include "editor/PluginEditor.h"
#include "presets/ArtistSettings.h"
#include "support/TestSupport.h"
#include "ui_core/ThemeOverlayPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <unistd.h>

// After JUCE: Xlib's macros would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

TEST (HostedEditor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    juce::String error;
    auto plugin = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (plugin->hasEditor());

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        auto params = plugin->getParameters();
        int block = 0;
        while (! stop.load())
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, std::sin (0.05f * (float) (i + block * 256 + ch)));
            // Automation from the audio thread, as hosts do.
            auto* p = params[random.nextInt (params.size())];
            p->setValueNotifyingHost (random.nextFloat());
            plugin->processBlock (buffer, midi);
            ++block;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 700);
        EXPECT_EQ (editor->getHeight(), 550);
        editor->addToDesktop (0);
        editor->setVisible (true);
        testing_support::pumpMessages (60);
        editor->setVisible (false);
        editor->removeFromDesktop();
        editor.reset();
        testing_support::pumpMessages (10);
    }

    stop.store (true);
    audio.join();
    plugin->releaseResources();
}

namespace
{
    // The X server as a user meets it: the real pointer and buttons, what the screen shows, and
    // the windows this process has mapped.
    class XScreen
    {
    public:
        XScreen() : display (XOpenDisplay (nullptr)) {}
        ~XScreen()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        // Empty when the screen can be driven and holds the area; else why not.
        juce::String unusable (juce::Rectangle<int> needed) const
        {
            int event, error, major, minor;
            if (display == nullptr)
                return "no display (run under xvfb-run)";
            if (! XTestQueryExtension (display, &event, &error, &major, &minor))
                return "the X server has no XTEST";
            const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)),
                                               DisplayHeight (display, DefaultScreen (display)));
            if (! screen.contains (needed))
                return "the screen is smaller than " + needed.toString();
            return {};
        }

        void moveTo (juce::Point<int> p)
        {
            XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
            XSync (display, False);
        }

        void press (unsigned int button, bool down)
        {
            XTestFakeButtonEvent (display, button, down ? True : False, CurrentTime);
            XSync (display, False);
        }

        juce::Image grab (juce::Rectangle<int> area)
        {
            juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
            auto* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                    (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
            if (shot == nullptr)
                return image;
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (shot, x, y);
                    image.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
                }
            XDestroyImage (shot);
            return image;
        }

        // Mapped top-level windows that carry this process's id: the editor's own window, and
        // every menu, popup or dialog window either side of the host makes.
        int windowsOfThisProcess()
        {
            const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            int found = 0;
            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return 0;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;
                if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                    continue;

                Atom type;
                int format;
                unsigned long items, remaining;
                unsigned char* data = nullptr;
                if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                        &items, &remaining, &data) == Success && data != nullptr)
                {
                    if (items == 1 && (pid_t) *reinterpret_cast<unsigned long*> (data) == getpid())
                        ++found;
                    XFree (data);
                }
            }
            if (children != nullptr)
                XFree (children);
            return found;
        }

    private:
        Display* display;
    };

    // The share of pixels in an area that differ between two grabs of the same place.
    double changedShare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
    {
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
        return area.isEmpty() ? 0.0 : (double) changed / (double) (area.getWidth() * area.getHeight());
    }

    // Under load the screen lags the events it was sent: wait for what should show, a while.
    bool eventually (const std::function<bool()>& condition, int ms = 4000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            testing_support::pumpMessages (20);
        }
        return true;
    }

    bool fitThreadRunning()
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == "Tarnwell fit")
                return true;
        return false;
    }

    // Where things are in the editor, read from the same layout code the plug-in runs.
    struct EditorMap
    {
        juce::Point<int> logo, play, freeze, save, modeCombo, plot;
        juce::Point<int> menuItems[3];
        juce::Rectangle<int> menu, artistDialog, colourCard;
    };

    EditorMap mapTheEditor()
    {
        EditorMap map;
        PluginAudioProcessor processor;
        std::unique_ptr<PluginProcessorEditor> editor (dynamic_cast<PluginProcessorEditor*> (processor.createEditor()));

        map.logo = editor->logoButton->getBounds().getCentre();
        map.play = editor->playButton->getBounds().getCentre();
        map.freeze = editor->freezeButton->getBounds().getCentre();
        map.save = editor->saveButton->getBounds().getCentre();
        map.modeCombo = editor->modeCombo->getBounds().getCentre();
        map.plot = editor->visualizer->getBounds().getCentre();

        editor->showLogoMenu();
        auto* menu = editor->logoMenu.getPanel();
        map.menu = menu->getBounds();
        for (int i = 0; i < 3; ++i)
            map.menuItems[i] = menu->getChildComponent (i)->getBounds().getCentre() + menu->getPosition();
        editor->closeLogoMenu();

        editor->showArtistNameDialog (false);
        map.artistDialog = editor->artistNamePrompt.getOverlay()->dialog.getBounds();
        editor->dismissArtistNameDialog();

        editor->showThemeOverlay();
        map.colourCard = editor->colourOverlay.getPanel()->getCard();

        editor.reset();
        testing_support::pumpMessages (10);
        return map;
    }

    struct HostedEditorWithDialogs : ::testing::Test
    {
        void SetUp() override
        {
            const auto reason = screen.unusable (editorArea);
            if (reason.isNotEmpty())
                GTEST_SKIP() << reason;

            map = mapTheEditor();
            plugin = testing_support::loadVst3 (testing_support::builtBundlePath(), 48000.0, 256, error);
            ASSERT_NE (plugin, nullptr) << error;
            plugin->enableAllBuses();
            plugin->prepareToPlay (48000.0, 256);
            windowsBefore = screen.windowsOfThisProcess();
        }

        void TearDown() override
        {
            closeEditor();
            if (plugin != nullptr)
                plugin->releaseResources();
            plugin.reset();
            testing_support::pumpMessages (50);
        }

        void openEditor()
        {
            editor.reset (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (editor->getBounds().withPosition (editorArea.getPosition()), editorArea);
            editor->setTopLeftPosition (editorArea.getPosition());
            editor->addToDesktop (0);
            editor->setVisible (true);
            screen.moveTo (at ({ 5, 5 }));
            // Up and painted: the plug-in's window is mapped and the warning card has appeared.
            testing_support::pumpMessages (400);
        }

        // As a host closes its window: at once, without pumping in between.
        void closeEditor()
        {
            if (editor == nullptr)
                return;
            editor->setVisible (false);
            editor->removeFromDesktop();
            editor.reset();
        }

        juce::Point<int> at (juce::Point<int> inEditor) const { return inEditor + editorArea.getPosition(); }

        void hover (juce::Point<int> inEditor, int ms = 100)
        {
            screen.moveTo (at (inEditor));
            testing_support::pumpMessages (ms);
        }

        void click (juce::Point<int> inEditor, unsigned int button = 1, int settleMs = 300)
        {
            hover (inEditor, 60);
            screen.press (button, true);
            testing_support::pumpMessages (30);
            screen.press (button, false);
            testing_support::pumpMessages (settleMs);
        }

        juce::Image grabEditor() { return screen.grab (editorArea); }

        juce::AudioProcessorParameter* hostParameter (const juce::String& name)
        {
            for (auto* p : plugin->getParameters())
                if (p->getName (64) == name)
                    return p;
            return nullptr;
        }

        // A sine through tanh(2x): X on the sidechain, Y on the main input.
        void feedAudio (int samples)
        {
            juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(),
                                                         plugin->getTotalNumOutputChannels()), 256);
            juce::MidiBuffer midi;
            for (int done = 0; done < samples; done += 256)
            {
                for (int i = 0; i < 256; ++i)
                {
                    const auto x = 0.9f * std::sin (2.0f * 3.14159265f * 997.0f * (float) (done + i) / 48000.0f);
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        buffer.setSample (ch, i, ch < 2 ? std::tanh (2.0f * x) : x);
                }
                plugin->processBlock (buffer, midi);
            }
        }

        const juce::Rectangle<int> editorArea { 520, 420, 700, 550 };
        testing_support::TempHome home; // before the plug-in, which reads its settings from there
        XScreen screen;
        EditorMap map;
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        int windowsBefore = 0;
    };
}

TEST_F (HostedEditorWithDialogs, ClosesWithEachDialogMenuOrPopupOpen)
{
    setArtistName ("Hosted Test"); // so Save goes straight to the file chooser

    struct Case
    {
        const char* what;
        std::function<void()> open;
        juce::Rectangle<int> covers; // where it paints inside the editor; empty: a window of its own
    };
    const Case cases[] = {
        { "logo menu", [this] { hover (map.logo); hover (map.logo + juce::Point<int> (2, 0)); }, map.menu },
        { "artist dialog", [this] { hover (map.logo); click (map.menuItems[0]); }, map.artistDialog },
        { "colour dialog", [this] { hover (map.logo); click (map.menuItems[1]); }, map.colourCard },
        { "combo popup", [this] { click (map.modeCombo); }, {} },
        { "context menu", [this] { click (map.plot, 3); }, {} },
        { "save dialog", [this]
          {
              feedAudio (140000);
              click (map.freeze);
              click (map.save);
          }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openEditor();
        EXPECT_TRUE (eventually ([&] { return screen.windowsOfThisProcess() == windowsBefore + 1; }));
        const auto windowsWithEditor = screen.windowsOfThisProcess();
        const auto bare = grabEditor();

        auto shows = [&]
        {
            return c.covers.isEmpty() ? screen.windowsOfThisProcess() > windowsWithEditor
                                      : changedShare (bare, grabEditor(), c.covers) > 0.3;
        };
        // On a loaded machine an X event can land before the window is ready for it: try again.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && ! shown; ++attempt)
        {
            screen.moveTo ({ 1, 1 });
            c.open();
            shown = eventually (shows, 2000);
        }
        EXPECT_TRUE (shown) << "it shows";

        closeEditor();
        EXPECT_TRUE (eventually ([&] { return screen.windowsOfThisProcess() == windowsBefore; }))
            << "nothing of the editor stays on screen";
        screen.moveTo ({ 1, 1 });
    }
}

TEST_F (HostedEditorWithDialogs, ReleasedWhileAFitRunsWithItsEditorOpen)
{
    // The longest fit: 128k pairs through the ODR estimator.
    auto* length = hostParameter ("Capture Length");
    auto* algorithm = hostParameter ("Capture Algorithm");
    ASSERT_NE (length, nullptr);
    ASSERT_NE (algorithm, nullptr);
    length->setValueNotifyingHost (1.0f);
    algorithm->setValueNotifyingHost (0.0f);

    openEditor();
    feedAudio (140000);

    // Freeze, and catch the fit while it runs (it takes tens of milliseconds); a fit missed
    // is done again after going back to live.
    auto freezeCatchingTheFit = [this]
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            if (attempt > 0)
                click (map.play);
            click (map.freeze, 1, 0);
            const auto end = juce::Time::getMillisecondCounter() + 1000;
            while (juce::Time::getMillisecondCounter() < end)
            {
                if (fitThreadRunning())
                    return true;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }
        }
        return false;
    };
    ASSERT_TRUE (freezeCatchingTheFit());

    // The host closes the window and lets the plug-in go at once, as when a project closes.
    closeEditor();
    plugin->releaseResources();
    plugin.reset();
    EXPECT_FALSE (fitThreadRunning()) << "the processor waited for its worker";

    // A result posted meanwhile finds nobody.
    testing_support::pumpMessages (300);
}
