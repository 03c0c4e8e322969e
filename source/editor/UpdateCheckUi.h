#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class UpdateCheckOverlay;
namespace update
{
    class UpdateCheckThread;
}

// "Check for Updates...": the request on a thread of its own and the dialog over the whole owner
// that shows its outcome. One request at a time; a reply that finds the dialog closed is dropped.
class UpdateCheckUi
{
public:
    explicit UpdateCheckUi (juce::Component& owner);
    ~UpdateCheckUi();

    // The address asked, and where a "Download" click goes (tests replace both).
    juce::String serviceUrl;
    std::function<void (const juce::URL&)> openDownloadUrl;

    // Shows the dialog and starts a request, unless one is still running (even with its dialog
    // closed).
    void checkForUpdates();

    // The dialog in its waiting state, in place of an open one.
    void showOverlay();

    // Takes the dialog off screen now and frees it once the message loop is idle, since the
    // caller may be one of its own buttons. A running request goes on; its reply is dropped.
    void dismissOverlay();

    // Fills the dialog from the service's reply body (empty when the request failed).
    void handleResult (const juce::String& response, const juce::String& currentVersion);

    // Asks a running request to exit and gives it up to 500 ms. False when the thread did not
    // end in time and had to be killed.
    bool stop();

    UpdateCheckOverlay* getOverlay() const noexcept { return overlay.get(); }
    update::UpdateCheckThread* getThread() const noexcept { return thread.get(); }

private:
    juce::Component& owner;
    std::unique_ptr<UpdateCheckOverlay> overlay;
    std::unique_ptr<update::UpdateCheckThread> thread;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheckUi)
};
