#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// A one-reply-per-connection HTTP server on 127.0.0.1 (random port) for the update check tests.
// It stops by itself after its lifetime, and at once when destroyed.
class LoopbackServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        int delayMs = 0;          // wait this long before answering (the client may give up first)
        juce::String headers {};  // extra header lines, each ending in \r\n
    };

    explicit LoopbackServer (Reply replyToSend, int lifetimeMs = 10000)
        : LoopbackServer (std::vector<Reply> { std::move (replyToSend) }, lifetimeMs) {}

    // Answers the n-th request with the n-th reply (the last one from then on).
    explicit LoopbackServer (std::vector<Reply> repliesToSend, int lifetimeMs = 10000)
        : juce::Thread ("LoopbackServer"), replies (std::move (repliesToSend)),
          deadline (juce::Time::getMillisecondCounter() + (juce::uint32) lifetimeMs)
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        stopThread (2000);
    }

    int port() const { return listener.getBoundPort(); }
    juce::String url (const juce::String& path = "/api/plugins/tarnwell-probe/version") const
    {
        return "http://127.0.0.1:" + juce::String (port()) + path;
    }

    std::atomic<int> requests { 0 }, repliesSent { 0 };
    juce::String requestLine() const { const juce::ScopedLock l (lock); return firstLine; }
    juce::StringArray allRequestLines() const { const juce::ScopedLock l (lock); return requestLines; }

    // A port on which nothing listens.
    static int closedPort()
    {
        juce::StreamingSocket s;
        s.createListener (0, "127.0.0.1");
        const int p = s.getBoundPort();
        s.close();
        return p;
    }

private:
    void run() override
    {
        while (! threadShouldExit() && juce::Time::getMillisecondCounter() < deadline)
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::String request;
        char buffer[1024];

        while (! request.contains ("\r\n\r\n") && ! threadShouldExit() && request.length() < 16384)
        {
            if (client.waitUntilReady (true, 200) != 1)
                return;

            const int n = client.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;

            request += juce::String (juce::CharPointer_UTF8 (buffer), (size_t) n);
        }

        const auto& reply = replies[(size_t) std::min ((int) replies.size() - 1, requests.load())];
        ++requests;
        {
            const juce::ScopedLock l (lock);
            firstLine = request.upToFirstOccurrenceOf ("\r\n", false, false);
            requestLines.add (firstLine);
        }

        const auto replyAt = juce::Time::getMillisecondCounter() + (juce::uint32) reply.delayMs;
        while (juce::Time::getMillisecondCounter() < replyAt)
            if (threadShouldExit())
                return;
            else
                juce::Thread::sleep (5);

        const auto body = reply.body.toStdString();
        const juce::String header = "HTTP/1.1 " + juce::String (reply.status) + (reply.status == 200 ? " OK" : " Error")
                                  // Like most servers, a header the client does not need first: the
                                  // framework's curl backend loses the first header line of a reply.
                                  + "\r\nServer: loopback\r\n" + reply.headers
                                  + "Content-Type: application/json\r\nContent-Length: " + juce::String ((int) body.size())
                                  + "\r\nConnection: close\r\n\r\n";
        const auto text = header.toStdString() + body;
        // One send takes only what fits into the socket's buffer: large replies need several.
        for (size_t sent = 0; sent < text.size() && ! threadShouldExit();)
        {
            if (client.waitUntilReady (false, 200) != 1)
                return;
            const int n = client.write (text.data() + sent, (int) (text.size() - sent));
            if (n <= 0)
                return;
            sent += (size_t) n;
        }
        ++repliesSent;
        juce::Thread::sleep (20); // let the client read before the socket closes
    }

    const std::vector<Reply> replies;
    const juce::uint32 deadline;
    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    juce::String firstLine;
    juce::StringArray requestLines;
};
