#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
    // Under a bare X server (no window manager) JUCE provokes harmless BadAtom errors; Xlib's
    // default handler would end the process on the first one.
    int ignoreXError (void*, void*) { return 0; }

    void installXErrorHandler()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using Handler = int (*) (void*, void*);
            using SetHandler = Handler (*) (Handler);
            if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler (&ignoreXError);
        }
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // One JUCE GUI context for the whole run: typefaces and other shared objects are created
    // once, as in a host, and released before the leak checks at exit.
    juce::ScopedJuceInitialiser_GUI juce;
    installXErrorHandler();

    return RUN_ALL_TESTS();
}
