/*
 * Tests the update check end to end and in parts. runCheck starts an UpdateCheckThread against a
 * local LoopbackServer, pumps the message loop until the reply reaches the callback, and stops the
 * thread. The reply text then goes to interpretUpdateReply, whose outcome (kind, title, message,
 * changes, download address) is compared with a table of expected dialog texts. Further tests
 * cover the redirect rules, the filter for download addresses, version comparison, the thread's
 * name and priority, dropping a reply whose receiver is gone, stopping during a slow reply, and
 * replies built to break JSON parsing or flood the release notes.
 */
#include "support/LoopbackServer.h"
#include "support/TestSupport.h"
#include "update/UpdateCheck.h"
#include "update/UpdateCheckThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using update::UpdateCheckOutcome;
using update::UpdateCheckThread;
using Kind = UpdateCheckOutcome::Kind;

namespace
{
    // Runs one check against the given address as the editor would, and returns the reply handed to
    // the message thread (nullopt when nothing arrived).
    std::optional<juce::String> runCheck (const juce::String& address)
    {
        // Declared before the thread, so it outlives it; the thread gets its address as the
        // component the reply is delivered to.
        juce::Component receiver;
        std::optional<juce::String> received;

        // The callback runs on the message thread and also checks that the version given at
        // construction comes back with the reply.
        UpdateCheckThread thread (address, update::currentPluginVersion, &receiver,
                                  [&] (const juce::String& response, const juce::String& version)
                                  {
                                      EXPECT_EQ (version, update::currentPluginVersion);
                                      received = response;
                                  });
        EXPECT_TRUE (thread.startCheck());
        // Delivery needs the message loop pumped. If nothing arrives within the bound of 10000,
        // received stays empty, which the callers then assert against.
        testing_support::pumpUntil ([&] { return received.has_value(); }, 10000);
        // Stopped with a bound of 500 before the thread object and the receiver are destroyed.
        thread.stopThread (500);
        return received;
    }

    // One server reply, and the outcome expected for the running version.
    struct Row
    {
        const char* name;
        int status;
        const char* body;
        Kind kind;
        const char* title;
        const char* message;
        juce::StringArray changes;
        const char* downloadUrl;
    };

    // Shared by every way of getting no usable reply: an empty body, a non-200 status, and a
    // refused connection.
    const char* const unableToCheck = "Unable to check for updates.\nPlease check your internet connection.";
    const char* const unableToParse = "Unable to parse update information from server.";
}

TEST (UpdateCheck, EveryReplyMapsToItsDialogText)
{
    // The running version is 1.1.1: 1.2.0 is newer and gives updateAvailable, while 1.1.0 and
    // 1.1.1 give upToDate with the running version in the message. A 500 status counts as no
    // response even with a valid body. A download address that is not http or https is emptied
    // while the kind still follows the version, so no button appears. An equal version keeps its
    // http address and so shows one.
    const Row rows[] = {
        { "same version, no address", 200, R"({"version":"1.1.1"})",
          Kind::upToDate, "You're Up to Date", "You are running the latest version. (v1.1.1)", {}, "" },
        { "newer version with address and changes", 200,
          R"({"version":"1.2.0","downloadWindows":"https://downloads.example/tarnwell-probe","changes":["Faster fit","New theme"]})",
          Kind::updateAvailable, "Update Available", "A new version is available: v1.2.0\nYou have: v1.1.1",
          { "Faster fit", "New theme" }, "https://downloads.example/tarnwell-probe" },
        { "older version", 200, R"({"version":"1.1.0","changes":["Old"]})",
          Kind::upToDate, "You're Up to Date", "You are running the latest version. (v1.1.1)", {}, "" },
        { "equal version with address", 200, R"({"version":"1.1.1","downloadWindows":"http://downloads.example/p"})",
          Kind::upToDate, "You're Up to Date", "You are running the latest version. (v1.1.1)", {}, "http://downloads.example/p" },
        { "empty body", 200, "", Kind::noResponse, "Update Check", unableToCheck, {}, "" },
        { "server error", 500, R"({"version":"9.9.9"})", Kind::noResponse, "Update Check", unableToCheck, {}, "" },
        { "not JSON", 200, "<html>hello</html>", Kind::unreadableReply, "Update Check", unableToParse, {}, "" },
        { "JSON array", 200, R"(["1.2.0"])", Kind::unreadableReply, "Update Check", unableToParse, {}, "" },
        { "no version", 200, R"({"downloadWindows":"https://downloads.example/p"})",
          Kind::unreadableReply, "Update Check", unableToParse, {}, "" },
        { "empty version", 200, R"({"version":""})", Kind::unreadableReply, "Update Check", unableToParse, {}, "" },
        { "file address", 200, R"({"version":"1.2.0","downloadWindows":"file:///C:/Windows/System32/calc.exe"})",
          Kind::updateAvailable, "Update Available", "A new version is available: v1.2.0\nYou have: v1.1.1", {}, "" },
        { "javascript address", 200, R"j({"version":"1.2.0","downloadWindows":"javascript:alert(1)"})j",
          Kind::updateAvailable, "Update Available", "A new version is available: v1.2.0\nYou have: v1.1.1", {}, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh server for each row, so its request count starts at zero.
        LoopbackServer server ({ row.status, row.body });

        const auto reply = runCheck (server.url());
        ASSERT_TRUE (reply.has_value());
        // Exactly one request per check: no retries.
        EXPECT_EQ (server.requests.load(), 1);
        EXPECT_EQ (server.requestLine(), "GET /api/plugins/tarnwell-probe/version HTTP/1.1");

        const auto outcome = update::interpretUpdateReply (*reply, update::currentPluginVersion);
        EXPECT_EQ (outcome.kind, row.kind);
        EXPECT_EQ (outcome.title, row.title);
        EXPECT_EQ (outcome.message, row.message);
        EXPECT_EQ (outcome.changes, row.changes);
        EXPECT_EQ (outcome.downloadUrl, row.downloadUrl);
        // The download button follows the surviving address, not the kind.
        EXPECT_EQ (outcome.showsDownloadButton(), juce::String (row.downloadUrl).isNotEmpty());
        // Every kind except the two failure kinds recentres the dialog.
        EXPECT_EQ (outcome.recentresDialog(), row.kind != Kind::noResponse && row.kind != Kind::unreadableReply);
    }
}

TEST (UpdateCheck, RefusedConnectionReportsNoResponse)
{
    // A port with nothing listening. The check still delivers, with an empty reply, which reads as
    // no response.
    const auto reply = runCheck ("http://127.0.0.1:" + juce::String (LoopbackServer::closedPort()) + "/api/plugins/tarnwell-probe/version");
    ASSERT_TRUE (reply.has_value());
    EXPECT_TRUE (reply->isEmpty());
    EXPECT_EQ (update::interpretUpdateReply (*reply, "1.1.1").message, unableToCheck);
}

TEST (UpdateCheck, RedirectsAreFollowedButNeverDowngraded)
{
    {
        SCOPED_TRACE ("a redirect on the same host is followed");
        // Replies are served in list order: the 302 with its Location header, then the 200 for the
        // moved path.
        LoopbackServer server ({ { 302, "", 0, "Location: /moved/version\r\n" }, { 200, R"({"version":"1.2.0"})" } });
        const auto reply = runCheck (server.url());
        ASSERT_TRUE (reply.has_value());
        EXPECT_EQ (*reply, R"({"version":"1.2.0"})");
        EXPECT_EQ (server.allRequestLines(), juce::StringArray ({ "GET /api/plugins/tarnwell-probe/version HTTP/1.1",
                                                                  "GET /moved/version HTTP/1.1" }));
    }
    {
        SCOPED_TRACE ("an endless chain of redirects fails after five");
        // One reply is served to every request, each pointing at /again. The original request plus
        // five followed redirects make six; then the check gives up with an empty reply.
        LoopbackServer server (LoopbackServer::Reply { 301, "", 0, "Location: /again\r\n" });
        const auto reply = runCheck (server.url());
        ASSERT_TRUE (reply.has_value());
        EXPECT_TRUE (reply->isEmpty());
        EXPECT_EQ (server.requests.load(), 6);
    }
    {
        SCOPED_TRACE ("a redirect to another scheme is refused");
        // The file: target is never requested: one request in total, and an empty reply.
        LoopbackServer server ({ { 302, "", 0, "Location: file:///etc/passwd\r\n" }, { 200, R"({"version":"1.2.0"})" } });
        const auto reply = runCheck (server.url());
        ASSERT_TRUE (reply.has_value());
        EXPECT_TRUE (reply->isEmpty());
        EXPECT_EQ (server.requests.load(), 1);
    }

    struct Case { const char* from; const char* to; bool allowed; };
    // Going from https to http is refused whatever the case of the scheme. Moving to another host,
    // or from http up to https, is allowed. Other schemes and an empty target are refused.
    const Case cases[] = {
        { "https://updates.example/a", "https://mirror.example/b", true },
        { "https://updates.example/a", "http://updates.example/a", false },
        { "https://updates.example/a", "HTTP://updates.example/a", false },
        { "http://updates.example/a", "https://updates.example/a", true },
        { "http://updates.example/a", "http://updates.example/b", true },
        { "https://updates.example/a", "ftp://updates.example/a", false },
        { "https://updates.example/a", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (update::isAllowedRedirect (c.from, c.to), c.allowed) << c.from << " -> " << c.to;

    // A target starting with one slash replaces the path and drops the query, keeping scheme and
    // host. A full address is taken as it is. A scheme-relative // target or a relative path
    // resolves to empty.
    EXPECT_EQ (update::resolveRedirect ("https://updates.example/api/x?y", "/v2/x"), "https://updates.example/v2/x");
    EXPECT_EQ (update::resolveRedirect ("https://updates.example", "/v2"), "https://updates.example/v2");
    EXPECT_EQ (update::resolveRedirect ("https://updates.example/a", "https://other.example/b"), "https://other.example/b");
    EXPECT_EQ (update::resolveRedirect ("https://updates.example/a", "//other.example/b"), "");
    EXPECT_EQ (update::resolveRedirect ("https://updates.example/a", "relative/path"), "");
}

TEST (UpdateCheck, DevelopmentBuildShowsTheLatestRelease)
{
    // The running version dev-4711 makes this a development build: the message names the reply's
    // version instead of comparing. The number 2 among the changes is kept as the text 2.
    const auto outcome = update::interpretUpdateReply (R"({"version":"1.2.0","changes":["A",2]})", "dev-4711");
    EXPECT_EQ (outcome.kind, Kind::developmentBuild);
    EXPECT_EQ (outcome.title, "Development Build");
    EXPECT_EQ (outcome.message, "You are running a development build.\n\nLatest release: v1.2.0");
    EXPECT_EQ (outcome.changes, juce::StringArray ({ "A", "2" }));
}

TEST (UpdateCheck, OnlyAbsoluteWebAddressesAreOffered)
{
    struct Case { const char* address; bool accepted; };
    // An address comes back unchanged or empty, never rewritten. It needs an http or https scheme
    // in any letter case, then ://, then a host, and no space or line break anywhere, including at
    // the start or end.
    const Case cases[] = {
        { "https://downloads.example/p", true },
        { "HTTPS://downloads.example", true },
        { "http://downloads.example:8080/a?b=c#d", true },
        { "", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ms-settings:windowsupdate", false },
        { "//downloads.example/p", false },
        { "downloads.example/p", false },
        { "https://", false },
        { "https:///path", false },
        { "https:downloads.example", false },
        { "https://downloads.example/a b", false },
        { " https://downloads.example", false },
        { "https://downloads.example/\n", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (update::sanitiseDownloadUrl (c.address), c.accepted ? juce::String (c.address) : juce::String())
            << "address: " << c.address;
}

TEST (UpdateCheck, VersionComparison)
{
    struct Case { const char* candidate; const char* reference; bool newer; };
    // Dot-separated pieces are compared as numbers, so 1.10 beats 1.9, and a missing piece counts
    // as 0, so 1.2 equals 1.2.0. Each piece is read from its leading digits, so v2 and abc count
    // as 0 and 1.2beta as 1.2. Example: 1..2 against 1.0.1 compares 1, 0, 2 with 1, 0, 1 and is
    // newer at the third piece.
    const Case cases[] = {
        { "1.10", "1.9", true },
        { "1.9", "1.10", false },
        { "1.2", "1.2.0", false },
        { "1.2.0", "1.2", false },
        { "1.2.1", "1.2", true },
        { "1.2", "1.2.1", false },
        { "2.0.0", "1.99.99", true },
        { "1.1.1", "1.1.1", false },
        { "v2", "1.0", false },    // no leading digits: 0
        { "v2", "0", false },
        { "abc", "", false },
        { "", "", false },
        { "1", "", true },
        { "", "0.0.1", false },
        { "1..2", "1.0.1", true }, // the empty piece counts as 0
        { " 1.2", "1.1", true },
        { "1.2beta", "1.1", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (update::isNewerVersion (c.candidate, c.reference), c.newer)
            << '"' << c.candidate << "\" vs \"" << c.reference << '"';
}

TEST (UpdateCheckThread, RunsAsLowPriorityThreadNamedUpdateCheck)
{
    // The reply is slowed by its third field, so the thread is still running when its priority is
    // read.
    LoopbackServer server ({ 200, R"({"version":"1.1.1"})", 300 });
    juce::Component receiver;
    // A null callback is accepted when no one waits for the reply.
    UpdateCheckThread thread (server.url(), "1.1.1", &receiver, nullptr);

    EXPECT_EQ (thread.getThreadName(), "UpdateCheck");
    ASSERT_TRUE (thread.startCheck());
    EXPECT_EQ (thread.getPriority(), juce::Thread::Priority::low);
    thread.stopThread (500);
}

TEST (UpdateCheckThread, ReplyAfterTheReceiverIsGoneIsDropped)
{
    LoopbackServer server ({ 200, R"({"version":"1.2.0"})", 300 });
    auto receiver = std::make_unique<juce::Component>();
    int deliveries = 0;

    UpdateCheckThread thread (server.url(), "1.1.1", receiver.get(),
                              [&] (const juce::String&, const juce::String&) { ++deliveries; });
    ASSERT_TRUE (thread.startCheck());
    // Waits until the request has reached the server, so the receiver goes away while the slowed
    // reply is still pending.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return server.requests.load() == 1; }, 5000));

    receiver.reset(); // the dialog or editor closes while the reply is pending

    // The thread finishes by itself once the reply arrives, and the extra pumping runs any message
    // it posted. The server did send its reply, yet the missing receiver must keep the callback
    // from running.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! thread.isThreadRunning(); }, 5000));
    testing_support::pumpMessages (50);
    EXPECT_EQ (server.repliesSent.load(), 1);
    EXPECT_EQ (deliveries, 0);
}

TEST (UpdateCheckThread, StoppingDuringASlowReplyEndsTheRequestInTime)
{
    // The reply is held back far longer than the bound of 500 given to stopThread below.
    LoopbackServer server ({ 200, R"({"version":"1.2.0"})", 8000 });
    juce::Component receiver;
    int deliveries = 0;

    auto thread = std::make_unique<UpdateCheckThread> (server.url(), "1.1.1", &receiver,
                                                       [&] (const juce::String&, const juce::String&) { ++deliveries; });
    ASSERT_TRUE (thread->startCheck());
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return server.requests.load() == 1; }, 5000));
    // The stop request then comes while the request is in progress.
    testing_support::pumpMessages (100);

    // As the editor's destructor does: false here would mean the thread had to be killed.
    EXPECT_TRUE (thread->stopThread (500));
    // Destroyed before the receiver; the pumping afterwards shows that the stopped check posted no
    // delivery.
    thread.reset();

    testing_support::pumpMessages (50);
    EXPECT_EQ (deliveries, 0);
}

// A hostile or broken service: replies nested deeper than a small bound or holding numbers too long
// for JSON parsing (whose recursion a 256 KB reply of brackets would drive off the stack) are
// refused before it, and the release notes shown are capped in number and length.
TEST (UpdateCheck, HostileRepliesAreRefusedOrCapped)
{
    // Wraps inner in depth matching pairs of brackets.
    auto nested = [] (int depth, const juce::String& inner)
    {
        return juce::String::repeatedString ("[", depth) + inner + juce::String::repeatedString ("]", depth);
    };
    // Every case sets version 1.2.0, newer than the running one, so any body that parses gives
    // updateAvailable and keeps its changes.
    auto reply = [] (const juce::String& changes) { return R"({"version":"1.2.0","changes":)" + changes + "}"; };

    juce::StringArray many;
    for (int i = 0; i < 5000; ++i)
        many.add ("\"change " + juce::String (i) + "\"");
    const auto longEntry = juce::String::repeatedString ("x", 100000);

    struct Case { const char* what; juce::String body; Kind kind; int changes; };
    // Counting the enclosing object, nested(maxReplyNesting - 1) reaches exactly maxReplyNesting
    // levels and is accepted, while one more array is refused. Brackets inside strings do not
    // count. Numbers whose digits would not fit are refused, while 18 digits, long digit strings
    // and ordinary exponents pass.
    const Case cases[] = {
        { "120000 nested arrays", reply (nested (120000, "")), Kind::unreadableReply, 0 },
        { "120000 nested objects", juce::String::repeatedString (R"({"a":)", 40000) + "1" + juce::String::repeatedString ("}", 40000),
          Kind::unreadableReply, 0 },
        { "one level over the bound", reply (nested (update::maxReplyNesting, "\"x\"")), Kind::unreadableReply, 0 },
        { "at the bound", reply (nested (update::maxReplyNesting - 1, "\"x\"")), Kind::updateAvailable, 1 },
        { "brackets inside strings", reply (R"(["[[[[[[[[[[[[\"{{{{{{{{{{{{{"])"), Kind::updateAvailable, 1 },
        // JSON::parse reads a number's digits into an int64 without an overflow check.
        { "a number of 20 digits", reply ("[69999999999999999999]"), Kind::unreadableReply, 0 },
        { "a number of 18 digits, and long digit runs in strings", reply (R"([699999999999999999, "12345678901234567890"])"),
          Kind::updateAvailable, 2 },
        // ... and an exponent's into an int; after a minus sign it reads even a string's digits.
        { "an exponent of 13 digits", reply ("[2e2021522021510]"), Kind::unreadableReply, 0 },
        { "ordinary exponents and negative numbers", reply ("[-1.5e-300, 2E+12, -7]"), Kind::updateAvailable, 3 },
        { "a minus sign before a string", R"({"version":-"1222222222222222222"})", Kind::unreadableReply, 0 },
        { "5000 changes", reply ("[" + many.joinIntoString (",") + "]"), Kind::updateAvailable, update::maxChangeEntries },
        { "a 100000-character change", reply ("[\"" + longEntry + "\"]"), Kind::updateAvailable, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Keeps each body under the thread's byte limit, so any refusal comes from the reply's
        // content and not from its size.
        ASSERT_LT (c.body.getNumBytesAsUTF8(), (size_t) UpdateCheckThread::maxReplyBytes);
        LoopbackServer server ({ 200, c.body });
        const auto received = runCheck (server.url());
        ASSERT_TRUE (received.has_value());
        // The whole body must reach the callback unaltered before its interpretation is judged.
        ASSERT_TRUE (*received == c.body) << received->length() << " of " << c.body.length() << " characters arrived";

        const auto outcome = update::interpretUpdateReply (*received, update::currentPluginVersion);
        EXPECT_EQ (outcome.kind, c.kind);
        // ASSERT first, so the loop reads only changes that exist; the 5000 entries are cut to
        // maxChangeEntries.
        ASSERT_EQ (outcome.changes.size(), c.changes);
        for (const auto& change : outcome.changes)
            EXPECT_LE (change.length(), update::maxChangeLength);
    }

    const auto capped = update::interpretUpdateReply (reply ("[\"" + longEntry + "\"]"), "1.1.1");
    // A long change keeps its first maxChangeLength - 1 characters, with the suffix given by these
    // UTF-8 bytes appended.
    EXPECT_EQ (capped.changes[0], juce::String::repeatedString ("x", update::maxChangeLength - 1) + juce::String::fromUTF8 ("\xe2\x80\xa6"));
    // The entries kept are the first ones, in order: index 11 still holds change 11.
    EXPECT_EQ (update::interpretUpdateReply (reply ("[" + many.joinIntoString (",") + "]"), "1.1.1").changes[11], "change 11");
}
