/*
 * Runs one GET of the update address on a background thread and posts the reply body to the
 * message thread. run calls fetch, which follows redirects itself and hands the stream to readBody
 * once a 2xx status arrives; every failure yields an empty string. activeStream, guarded by
 * streamLock, is shared with exitSignalSent, so a stop request from another thread can cancel the
 * connection in progress. The posted lambda holds its own copies of receiver, handler and version
 * rather than this, and calls the handler only while the receiving component is still alive.
 */
#include "UpdateCheckThread.h"

#include "UpdateCheck.h"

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
        // Registering as its own listener is what makes exitSignalSent run when the exit signal is
        // sent, for instance by stopThread.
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
        // The same lock fetch holds while setting and clearing activeStream, so cancel is never
        // called on a stream that has already gone out of scope.
        const juce::ScopedLock lock (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    juce::String UpdateCheckThread::readBody (juce::WebInputStream& stream)
    {
        juce::MemoryOutputStream body;
        char buffer[8192];

        for (;;)
        {
            const int n = stream.read (buffer, (int) sizeof (buffer));

            if (n <= 0)
                break;

            // Checked before writing, so the body never exceeds maxReplyBytes: 32 full reads of
            // 8192 bytes reach exactly 262144 and are kept, and one byte more makes the whole
            // reply empty.
            if (body.getDataSize() + (size_t) n > (size_t) maxReplyBytes)
                return {};

            body.write (buffer, (size_t) n);
        }

        // A stream that stopped with an error gives an empty string rather than a partial body.
        if (stream.isError())
            return {};

        return body.toString();
    }

    juce::String UpdateCheckThread::fetch()
    {
        // Each pass of the loop requests current; a permitted redirect replaces it.
        auto current = address;

        for (int redirects = 0;; ++redirects)
        {
            // Redirects are followed here rather than by the network layer, so that none can lead
            // from https down to plain http.
            juce::WebInputStream stream (juce::URL (current), false);
            stream.withNumRedirectsToFollow (0);

            {
                const juce::ScopedLock lock (streamLock);

                // Checked under the lock: if the exit signal came earlier, exitSignalSent found no
                // stream to cancel, so this returns before connecting; if it comes later, it finds
                // activeStream set.
                if (threadShouldExit())
                    return {};

                activeStream = &stream;
            }

            // Clears activeStream on every way out of this pass, the redirect's continue included;
            // declared after the stream, it is destroyed before it.
            struct Detach
            {
                UpdateCheckThread& owner;
                ~Detach() { const juce::ScopedLock lock (owner.streamLock); owner.activeStream = nullptr; }
            } detach { *this };

            if (! stream.connect (nullptr) || stream.isError())
                return {};

            const int status = stream.getStatusCode();

            // Only these statuses are followed; any other 3xx falls to the 2xx check below and
            // fails.
            if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
            {
                const auto next = resolveRedirect (current, stream.getResponseHeaders()["Location"]);

                // redirects is 0 on the first request, so five redirects are followed and a sixth
                // is refused.
                if (redirects >= maxRedirects || ! isAllowedRedirect (current, next))
                    return {};

                current = next;
                continue;
            }

            if (status < 200 || status > 299)
                return {};

            return readBody (stream);
        }
    }

    void UpdateCheckThread::run()
    {
        const auto response = fetch();

        // A reply fetched while the thread was being stopped is not posted.
        if (threadShouldExit())
            return;

        // The SafePointer copy turns null once the receiving component is deleted, which is what
        // drops a late reply.
        juce::MessageManager::callAsync ([target = receiver, handler = onResult,
                                          response, version = currentVersion]
        {
            if (target != nullptr && handler != nullptr)
                handler (response, version);
        });
    }
}
