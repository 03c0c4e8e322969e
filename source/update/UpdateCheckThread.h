#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace update
{
    // Fetches the update service's reply on a low-priority thread named "UpdateCheck" and hands it to
    // the message thread. The result is delivered only while the receiving component still exists,
    // so a reply arriving after the editor (or its dialog) is gone is dropped.
    //
    // Asking the thread to exit also cancels a request in flight, so the owner's stopThread with a
    // short time-out does not have to fall back to killing the thread.
    class UpdateCheckThread : public juce::Thread,
                              private juce::Thread::Listener
    {
    public:
        // Called on the message thread with the reply body (empty when the request failed) and the
        // version the check was started with.
        using ResultHandler = std::function<void (const juce::String& response, const juce::String& currentVersion)>;

        // The address is taken whole (the editor passes updateServiceUrl()).
        UpdateCheckThread (juce::String address, juce::String currentVersion,
                           juce::Component* receiver, ResultHandler onResult);
        ~UpdateCheckThread() override;

        // Starts the check at low priority.
        bool startCheck();

        void run() override;

        using juce::Thread::getPriority;

        // Replies larger than this are treated as failed requests.
        static constexpr int maxReplyBytes = 256 * 1024;
        static constexpr int maxRedirects = 5;

    private:
        void exitSignalSent() override;

        // The reply body of a GET of the address, following up to maxRedirects redirects that
        // isAllowedRedirect permits; empty on any failure (no connection, a status outside 2xx, a
        // refused redirect, a body over maxReplyBytes, cancellation).
        juce::String fetch();
        static juce::String readBody (juce::WebInputStream& stream);

        const juce::String address, currentVersion;
        const juce::Component::SafePointer<juce::Component> receiver;
        const ResultHandler onResult;

        juce::CriticalSection streamLock;
        juce::WebInputStream* activeStream = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheckThread)
    };
}
