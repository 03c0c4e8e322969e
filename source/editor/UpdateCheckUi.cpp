// The logo menu's "Check for Updates...": a request on its own thread and a dialog with
// the answer.
#include "editor/PluginEditor.h"

#include "editor/DeferredDelete.h"
#include "update/UpdateCheck.h"
#include "update/UpdateCheckOverlay.h"
#include "update/UpdateCheckThread.h"

void PluginProcessorEditor::checkForUpdates()
{
    // A second request while one is pending is ignored, even if its dialog was closed.
    if (updateThread != nullptr && updateThread->isThreadRunning())
        return;

    showUpdateOverlay();

    auto editor = safeThis;
    updateThread = std::make_unique<update::UpdateCheckThread> (
        updateCheckUrl, update::currentPluginVersion, this,
        [editor] (const juce::String& response, const juce::String& version)
        {
            if (editor != nullptr)
                editor->handleUpdateCheckResult (response, version);
        });
    updateThread->startCheck();
}

void PluginProcessorEditor::showUpdateOverlay()
{
    updateOverlay = std::make_unique<UpdateCheckOverlay>();
    auto& dialog = updateOverlay->dialog;
    dialog.setTitle ("Update Check");
    dialog.setMessage ("Checking for updates...");
    auto editor = safeThis;
    dialog.onClose = [editor]
    {
        if (editor != nullptr)
            editor->dismissUpdateOverlay();
    };

    addAndMakeVisible (*updateOverlay);
    updateOverlay->toFront (false);
    updateOverlay->setBounds (getLocalBounds());
}

void PluginProcessorEditor::dismissUpdateOverlay()
{
    // Called from the dialog's own button: deleted once that handler has returned.
    disposeLater (std::move (updateOverlay));
}

void PluginProcessorEditor::handleUpdateCheckResult (const juce::String& response, const juce::String& currentVersion)
{
    if (updateOverlay == nullptr)
        return;

    const auto outcome = update::interpretUpdateReply (response, currentVersion);
    auto& dialog = updateOverlay->dialog;

    if (outcome.recentresDialog())
    {
        dialog.setDownloadUrl (outcome.downloadUrl);
        auto editor = safeThis;
        dialog.onDownload = [editor] (const juce::String& url)
        {
            if (editor != nullptr && editor->openDownloadUrl && url.isNotEmpty())
                editor->openDownloadUrl (juce::URL (url));
        };
    }

    dialog.setTitle (outcome.title);
    dialog.setMessage (outcome.message);
    dialog.setChanges (outcome.changes);

    if (outcome.recentresDialog())
        updateOverlay->resized();
}

void PluginProcessorEditor::stopUpdateCheck()
{
    if (updateThread != nullptr && updateThread->isThreadRunning())
    {
        updateThread->signalThreadShouldExit();
        updateThread->notify();
        updateThread->stopThread (500);
    }
}
