#include "UpdateCheckThread.h"

namespace update
{
    UpdateCheckThread::UpdateCheckThread (juce::String addressToUse, juce::String version,
                                          juce::Component* receiverToUse, ResultHandler handler)
        : juce::Thread ("UpdateCheck"),
          address (std::move (addressToUse)),
          currentVersion (std::move (version)),
          receiver (receiverToUse),
          onResult (std::move (handler))
    {
        addListener (this);
    }

    UpdateCheckThread::~UpdateCheckThread()
    {
        // The owner normally stops the thread first; this only guards a forgotten stop, since the
        // base class would otherwise wait for run() after this object's members are gone.
        stopThread (500);
        removeListener (this);
    }

    bool UpdateCheckThread::startCheck()
    {
        return startThread (juce::Thread::Priority::low);
    }

    void UpdateCheckThread::exitSignalSent()
    {
        const juce::ScopedLock lock (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    juce::String UpdateCheckThread::fetchReply (juce::WebInputStream& stream)
    {
        if (! stream.connect (nullptr) || stream.isError())
            return {};

        const int status = stream.getStatusCode();
        if (status < 200 || status > 299)
            return {};

        juce::MemoryOutputStream body;
        char buffer[8192];

        for (;;)
        {
            const int n = stream.read (buffer, (int) sizeof (buffer));

            if (n <= 0)
                break;

            if (body.getDataSize() + (size_t) n > (size_t) maxReplyBytes)
                return {};

            body.write (buffer, (size_t) n);
        }

        if (stream.isError())
            return {};

        return body.toString();
    }

    void UpdateCheckThread::run()
    {
        juce::String response;

        {
            // A GET with the framework's defaults: default connection time-out, up to 5 redirects.
            juce::WebInputStream stream (juce::URL (address), false);

            {
                const juce::ScopedLock lock (streamLock);

                if (threadShouldExit())
                    return;

                activeStream = &stream;
            }

            response = fetchReply (stream);

            const juce::ScopedLock lock (streamLock);
            activeStream = nullptr;
        }

        if (threadShouldExit())
            return;

        juce::MessageManager::callAsync ([target = receiver, handler = onResult,
                                          response, version = currentVersion]
        {
            if (target != nullptr && handler != nullptr)
                handler (response, version);
        });
    }
}
