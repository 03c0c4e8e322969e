/*
 * Runs the editor's update check against a loopback server: checkForUpdates opens a dialog reading
 * "Checking for updates...", a worker thread fetches the reply, and the dialog then shows a title,
 * a message, a change list and perhaps a download button. The fixture catches download clicks in
 * opened, and waitForAnswer pumps messages until the answer is in. The later tests cover repeated
 * checks, closing the dialog during a slow reply, and stopping the thread before the editor is
 * destroyed.
 */
#include "EditorFixture.h"

#include "support/LoopbackServer.h"
#include "update/UpdateCheckOverlay.h"
#include "update/UpdateCheckThread.h"

namespace
{
    struct UpdateUi : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            // Download clicks land in opened instead of leaving the test, so a case can check that
            // exactly one address went out.
            editor->updateCheck.openDownloadUrl = [this] (const juce::URL& url) { opened.push_back (url.toString (false)); };
        }

        UpdateCheckDialog* dialog()
        {
            auto* overlay = editor->updateCheck.getOverlay();
            return overlay != nullptr ? &overlay->dialog : nullptr;
        }

        bool waitForAnswer()
        {
            // Waits until the dialog's text has moved past the checking message and the worker
            // thread has finished, so the next case never starts while the last request is still
            // running.
            return testing_support::pumpUntil ([this]
            {
                return dialog() != nullptr && dialog()->getMessage() != "Checking for updates..."
                    && (editor->updateCheck.getThread() == nullptr || ! editor->updateCheck.getThread()->isThreadRunning());
            }, 8000);
        }

        std::vector<juce::String> opened;
    };
}

TEST_F (UpdateUi, EveryReplyShowsItsOutcome)
{
    struct Case { const char* what; juce::String body; const char* title; const char* messagePart; bool download; int bullets; };
    // The https and http addresses here get a download button; the file: and javascript: cases,
    // though newer, show none, while an equal version with an http address still offers it. Change
    // lists show only for an update.
    const Case cases[] = {
        { "up to date", R"({"version":"1.1.1"})", "You're Up to Date", "(v1.1.1)", false, 0 },
        { "update", R"({"version":"1.2.0","downloadWindows":"https://example.test/get","changes":["Faster fits","New colours"]})",
          "Update Available", "A new version is available: v1.2.0\nYou have: v1.1.1", true, 2 },
        { "older", R"({"version":"1.1.0","changes":["x"]})", "You're Up to Date", "(v1.1.1)", false, 0 },
        { "equal with address", R"({"version":"1.1.1","downloadWindows":"http://example.test/"})", "You're Up to Date", "latest", true, 0 },
        { "empty body", "", "Update Check", "Unable to check for updates.\nPlease check your internet connection.", false, 0 },
        { "not JSON", "<html>", "Update Check", "Unable to parse update information from server.", false, 0 },
        { "array", "[1,2]", "Update Check", "Unable to parse", false, 0 },
        { "no version", R"({"downloadWindows":"https://example.test/"})", "Update Check", "Unable to parse", false, 0 },
        { "empty version", R"({"version":""})", "Update Check", "Unable to parse", false, 0 },
        { "file address", R"({"version":"2.0.0","downloadWindows":"file:///etc/passwd"})", "Update Available", "v2.0.0", false, 0 },
        { "script address", R"x({"version":"2.0.0","downloadWindows":"javascript:alert(1)"})x", "Update Available", "v2.0.0", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh server per case answers status 200 with the case's body.
        LoopbackServer server ({ 200, c.body });
        editor->updateCheck.serviceUrl = server.url();
        editor->checkForUpdates();
        ASSERT_NE (dialog(), nullptr);
        EXPECT_EQ (dialog()->getMessage(), "Checking for updates...");
        ASSERT_TRUE (waitForAnswer());
        EXPECT_EQ (dialog()->getTitle(), c.title);
        EXPECT_TRUE (dialog()->getMessage().contains (c.messagePart)) << dialog()->getMessage();
        EXPECT_EQ (dialog()->downloadButton.isVisible(), c.download);
        EXPECT_EQ (dialog()->getChanges().size(), c.bullets);
        EXPECT_EQ (server.requestLine(), "GET /api/plugins/tarnwell-probe/version HTTP/1.1");

        if (c.download)
        {
            opened.clear();
            dialog()->downloadButton.triggerClick();
            testing_support::pumpMessages (10);
            ASSERT_EQ (opened.size(), 1u);
            EXPECT_TRUE (opened[0].startsWith ("http"));
        }

        dialog()->closeButton.triggerClick();
        testing_support::pumpMessages (10);
        EXPECT_EQ (editor->updateCheck.getOverlay(), nullptr);
    }

    // Nothing listens: the same text as an empty reply.
    editor->updateCheck.serviceUrl = "http://127.0.0.1:" + juce::String (LoopbackServer::closedPort()) + "/api/plugins/tarnwell-probe/version";
    editor->checkForUpdates();
    ASSERT_TRUE (waitForAnswer());
    EXPECT_TRUE (dialog()->getMessage().startsWith ("Unable to check for updates."));
}

TEST_F (UpdateUi, QuickRepeatsMakeOneRequestAndLateRepliesFindNothing)
{
    LoopbackServer server ({ 200, R"({"version":"9.0.0"})", 600 });
    editor->updateCheck.serviceUrl = server.url();
    editor->checkForUpdates();
    // The second call comes while the first check is still running and must not start another
    // request; the count of 1 at the end proves it.
    editor->checkForUpdates();
    ASSERT_NE (dialog(), nullptr);

    // Closed while the slow reply is pending: nothing comes back.
    dialog()->closeButton.triggerClick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (editor->updateCheck.getOverlay(), nullptr);
    editor->checkForUpdates(); // still running: ignored
    EXPECT_EQ (editor->updateCheck.getOverlay(), nullptr);

    testing_support::pumpUntil ([this] { return ! editor->updateCheck.getThread()->isThreadRunning(); }, 5000);
    // Pumping after the thread ends gives any reply posted to the message thread time to arrive;
    // the overlay must stay closed.
    testing_support::pumpMessages (50);
    EXPECT_EQ (editor->updateCheck.getOverlay(), nullptr);
    EXPECT_EQ (server.requests.load(), 1);
}

TEST_F (UpdateUi, ClosingTheEditorDuringASlowReplyStopsTheCheckInTime)
{
    // The reply is held back for 5000, far longer than the 500 ms after which stop gives up, so a
    // stop that returns true proves the request was interrupted.
    LoopbackServer server ({ 200, R"({"version":"9.0.0"})", 5000 });
    editor->updateCheck.serviceUrl = server.url();
    editor->checkForUpdates();
    testing_support::pumpMessages (100); // the request is in flight
    ASSERT_TRUE (editor->updateCheck.getThread()->isThreadRunning());

    // What closing the editor does first: false would mean the thread was killed after 500 ms.
    EXPECT_TRUE (editor->updateCheck.stop());
    EXPECT_FALSE (editor->updateCheck.getThread()->isThreadRunning());
    // The editor is destroyed only after the thread has stopped; the pump then runs any leftover
    // messages with the editor gone.
    editor.reset();
    testing_support::pumpMessages (50);
}
