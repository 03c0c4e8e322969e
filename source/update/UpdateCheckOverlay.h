#pragma once

#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The update check's result card: title, message, release notes, Close and Download.
class UpdateCheckDialog : public juce::Component
{
public:
    UpdateCheckDialog();
    ~UpdateCheckDialog() override;

    std::function<void()> onClose;
    std::function<void (const juce::String& url)> onDownload;

    void setTitle (const juce::String& newTitle);
    void setMessage (const juce::String& newMessage);
    void setChanges (const juce::StringArray& newChanges);
    void setDownloadUrl (const juce::String& url);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    const juce::StringArray& getChanges() const noexcept { return changes; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }

    // Recomputes the height from the content; the top-left corner stays where it is.
    void updateSize();

    void paint (juce::Graphics&) override;
    void resized() override;

    ui_core::TextButton closeButton { "closeBtn" };
    ui_core::TextButton downloadButton { "downloadBtn" };

private:
    juce::String title { "Update Check" };
    juce::String message;
    juce::StringArray changes;
    juce::String downloadUrl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheckDialog)
};

// A transparent layer over the whole editor that holds the dialog and takes every click:
// one beside the dialog closes it.
class UpdateCheckOverlay : public juce::Component
{
public:
    UpdateCheckOverlay();

    UpdateCheckDialog dialog;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheckOverlay)
};
