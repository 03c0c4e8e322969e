/*
 * Runs the update check from the owner's window. checkForUpdates opens the waiting dialog through
 * showOverlay and starts an UpdateCheckThread, whose reply comes back to handleResult.
 * handleResult fills the dialog only while one is still held. dismissOverlay ends the dialog and
 * stop ends the thread, each apart from the other: closing the dialog leaves a running request
 * going. The destructor calls stop before the members holding the thread and the dialog are
 * destroyed.
 */
#include "editor/UpdateCheckUi.h"

#include "editor/DeferredDelete.h"
#include "editor/ModalOverlay.h"
#include "update/UpdateCheck.h"
#include "update/UpdateCheckOverlay.h"
#include "update/UpdateCheckThread.h"

UpdateCheckUi::UpdateCheckUi (juce::Component& ownerToUse)
    : serviceUrl (update::updateServiceUrl()),
      openDownloadUrl ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      owner (ownerToUse)
{
}

UpdateCheckUi::~UpdateCheckUi()
{
    // Runs before the thread member is destroyed, so the thread that holds a callback into this
    // object is asked to end first.
    stop();
}

void UpdateCheckUi::checkForUpdates()
{
    // A second request while one is pending is ignored, even if its dialog was closed.
    if (thread != nullptr && thread->isThreadRunning())
        return;

    showOverlay();

    // The reply is delivered only while the owner exists, and so this object.
    thread = std::make_unique<update::UpdateCheckThread> (
        serviceUrl, update::currentPluginVersion, &owner,
        [this] (const juce::String& response, const juce::String& version) { handleResult (response, version); });
    thread->startCheck();
}

void UpdateCheckUi::showOverlay()
{
    overlay = std::make_unique<UpdateCheckOverlay>();
    auto& dialog = overlay->dialog;
    dialog.setTitle ("Update Check");
    dialog.setMessage ("Checking for updates...");

    // The dialog's handlers reach this object only while its owner exists.
    const juce::Component::SafePointer<juce::Component> alive (&owner);
    dialog.onClose = [this, alive]
    {
        if (alive != nullptr)
            dismissOverlay();
    };

    showModalOverlay (owner, *overlay);
}

void UpdateCheckUi::dismissOverlay()
{
    // Once the overlay has been moved out, overlay is empty, so handleResult returns early for the
    // reply of a request that is still running.
    disposeLater (std::move (overlay));
}

void UpdateCheckUi::handleResult (const juce::String& response, const juce::String& currentVersion)
{
    if (overlay == nullptr)
        return;

    const auto outcome = update::interpretUpdateReply (response, currentVersion);
    auto& dialog = overlay->dialog;

    // Only this outcome gives the dialog a download address and a Download handler; otherwise they
    // stay as showOverlay left them.
    if (outcome.recentresDialog())
    {
        dialog.setDownloadUrl (outcome.downloadUrl);
        const juce::Component::SafePointer<juce::Component> alive (&owner);
        dialog.onDownload = [this, alive] (const juce::String& url)
        {
            if (alive != nullptr && openDownloadUrl && url.isNotEmpty())
                openDownloadUrl (juce::URL (url));
        };
    }

    dialog.setTitle (outcome.title);
    dialog.setMessage (outcome.message);
    dialog.setChanges (outcome.changes);

    // Laid out again only after the title, message and changes are all set, so the layout works
    // from the final text.
    if (outcome.recentresDialog())
        overlay->resized();
}

bool UpdateCheckUi::stop()
{
    if (thread != nullptr && thread->isThreadRunning())
    {
        thread->signalThreadShouldExit();
        // Wakes the thread if it is waiting, so it sees the exit flag before the 500 ms run out.
        thread->notify();
        return thread->stopThread (500);
    }
    return true;
}
