#include "EditorFixture.h"

#include "estimation/BinSmoothing.h"
#include "presets/ArtistSettings.h"
#include "ui_panels/SmoothingControlsPanel.h"

using Freeze = EditorFixture;

TEST_F (Freeze, FullCaptureFitsAndShowsTheCurve)
{
    fillWithDevice();
    click (*editor->freezeButton);
    EXPECT_FALSE (editor->isWaitingForCapture());
    ASSERT_TRUE (waitForFit());
    const auto& points = editor->visualizer->getPoints();
    EXPECT_EQ (points.front().first, -1.0);
    EXPECT_EQ (points.back().first, 1.0);
    EXPECT_NEAR (points[8192].second, std::tanh (2.0 * points[8192].first) / std::tanh (2.0), 0.01);

    // Frozen: the live feed no longer replaces the curve.
    editor->runTimerTick();
    EXPECT_EQ (editor->visualizer->getPoints().size(), 16384u);
}

TEST_F (Freeze, WaitsForTheCaptureThenFitsOnTheNextTick)
{
    setParam ("captureLength", 0.0f); // 16k
    fillWithDevice (16000);
    click (*editor->freezeButton);
    EXPECT_TRUE (editor->isFrozen());
    EXPECT_TRUE (editor->isWaitingForCapture());
    EXPECT_FALSE (editor->playButton->isEnabled() == false);
    editor->runTimerTick();
    EXPECT_TRUE (editor->isWaitingForCapture());
    EXPECT_FALSE (processor->isFitInProgress());

    fillWithDevice (384);
    editor->runTimerTick();
    EXPECT_FALSE (editor->isWaitingForCapture());
    ASSERT_TRUE (waitForFit());
}

TEST_F (Freeze, FitParametersRefitWhileFrozenOnly)
{
    fillWithDevice();
    setParam ("captureAlgorithm", 1.0f);
    setParam ("captureLength", 1.0f); // while live: nothing happens
    editor->runTimerTick();
    EXPECT_FALSE (processor->isFitInProgress());
    EXPECT_FALSE (processor->hasRawTable);

    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());
    const auto first = processor->lastRawTable;

    setParam ("captureAlgorithm", 0.0f); // ODR
    EXPECT_FALSE (processor->isFitInProgress()); // not before the tick
    editor->runTimerTick();
    EXPECT_TRUE (processor->isFitInProgress());
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! processor->isFitInProgress(); }, 20000));
    testing_support::pumpMessages (20);
    EXPECT_NE (processor->lastRawTable, first);
}

TEST_F (Freeze, SmoothingResmoothsOnce100msAfterTheLastMove)
{
    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());

    int writes = 0;
    processor->onTransferFunctionChanged = [&] { ++writes; };
    auto& knob = editor->smoothingControls->getKnob();
    for (int v : { 40, 30, 20, 10 })
    {
        knob.setValue (v, juce::sendNotificationSync);
        editor->runTimerTick();
        testing_support::pumpMessages (20);
    }
    EXPECT_EQ (writes, 0);
    testing_support::pumpMessages (120);
    editor->runTimerTick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (processor->transferFunction[1234].load(), finalizeTable (processor->lastRawTable, 10)[1234]);
    editor->runTimerTick();
    testing_support::pumpMessages (20);
    EXPECT_EQ (writes, 1);
}

TEST_F (Freeze, CtrlSSavesOnlyWhileFrozen)
{
    setArtistName ("Tester");
    int asked = 0;
    const auto target = home.path().getChildFile ("Ctrl S");
    editor->saveDialogOverride = [&] (const juce::File&, const juce::String& pattern) -> std::optional<juce::File>
    {
        ++asked;
        EXPECT_EQ (pattern, "*.tfunc");
        return target;
    };

    const juce::KeyPress ctrlS ('s', juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_TRUE (editor->keyPressed (ctrlS, editor.get())); // swallowed while live
    EXPECT_EQ (asked, 0);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('s'), editor.get()));

    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());
    EXPECT_TRUE (editor->keyPressed (ctrlS, editor.get()));
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (target.withFileExtension ("tfunc").existsAsFile());

    // With Shift held too, X11 reports the key as 'S'.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('S', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0),
                                     editor.get()));
    EXPECT_EQ (asked, 2);
}
