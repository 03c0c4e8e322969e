#include "EditorFixture.h"

#include "presets/ArtistSettings.h"
#include "processor/ParameterIds.h"
#include "ui_panels/StatusDetailsPanel.h"

namespace
{
    constexpr double pi = 3.14159265358979323846;

    double tone (double i) { return std::sin (2.0 * pi * 997.0 * i / 48000.0); }

    // The status line and the save paths, with a save dialog that counts how often it opens.
    struct FitStatus : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            setArtistName ("Tester");
            editor->saveDialogOverride = [this] (const juce::File& folder, const juce::String&) -> std::optional<juce::File>
            {
                ++choosers;
                return folder.getChildFile ("Take " + juce::String (choosers));
            };
        }

        // Ctrl+S, a click on Save and a direct request; how many save dialogs they opened.
        int trySavingEveryWay()
        {
            const int before = choosers;
            editor->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0), editor.get());
            click (*editor->saveButton);
            editor->requestSave();
            return choosers - before;
        }

        // Y = tanh(2 X), with Y taken `late` samples after X.
        void fillWithLateDevice (double late)
        {
            writePairs ([] (int64_t i) { return tone ((double) i); },
                        [late] (int64_t i) { return std::tanh (2.0 * tone ((double) i - late)); }, 131072);
        }

        bool waitForFitState (PluginAudioProcessor::FitState state)
        {
            return testing_support::pumpUntil ([&] { return processor->getFitState() == state && ! processor->isFitInProgress(); },
                                               20000);
        }

        int choosers = 0;
    };

    // Records what a parameter tells its listeners, in order.
    struct ParameterEvents : juce::AudioProcessorParameter::Listener
    {
        explicit ParameterEvents (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~ParameterEvents() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override { events.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

        juce::AudioProcessorParameter& parameter;
        juce::StringArray events;
    };
}

// Save is this freeze's landed fit or nothing: not before it lands, not after a fit that failed
// (which would save the previous device's curve under the new name), and the line says why.
TEST_F (FitStatus, SavesOnlyTheLandedFitOfThisFreeze)
{
    fillWithDevice();
    setParam (ParameterIds::captureLength, 3.0f); // the slowest fit

    // The result cannot land before the message loop runs.
    editor->freeze();
    EXPECT_FALSE (editor->isWaitingForCapture());
    EXPECT_EQ (processor->getFitState(), PluginAudioProcessor::FitState::pending);
    EXPECT_FALSE (editor->saveButton->isEnabled());
    EXPECT_EQ (editor->statusLine->getText(), "Fitting the curve...");
    EXPECT_EQ (trySavingEveryWay(), 0);

    ASSERT_TRUE (waitForFit());
    EXPECT_TRUE (editor->saveButton->isEnabled());
    EXPECT_EQ (trySavingEveryWay(), 3);

    // The next device gives no signal on X: its fit fails and the old curve stays on screen.
    click (*editor->playButton);
    writePairs ([] (int64_t) { return 0.0; }, [] (int64_t i) { return 0.5 * tone ((double) i); }, 131072);
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFitState (PluginAudioProcessor::FitState::failed));
    editor->runTimerTick();
    EXPECT_EQ (editor->statusLine->getLead(), "Fit failed.");
    EXPECT_EQ (editor->statusLine->getSeverity(), ui_core::StatusSeverity::error);
    EXPECT_FALSE (editor->saveButton->isEnabled());
    EXPECT_EQ (trySavingEveryWay(), 0);

    // A message such as a failed save takes the line until the next fit.
    editor->showStatus ("The preset could not be written.", ui_core::StatusSeverity::error);
    EXPECT_EQ (editor->statusLine->getText(), "The preset could not be written.");
    editor->runTimerTick();
    EXPECT_EQ (editor->statusLine->getText(), "The preset could not be written.");
}

TEST_F (FitStatus, FreezeBeforeTheCaptureIsFullCannotSaveTheLastCurve)
{
    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());
    click (*editor->playButton);

    // The host restarts (or stops): the capture must fill again before anything is fitted.
    processor->prepareToPlay (48000.0, 512);
    fillWithDevice (1000);
    click (*editor->freezeButton);
    editor->runTimerTick();
    EXPECT_TRUE (editor->isWaitingForCapture());
    EXPECT_TRUE (editor->statusLine->getText().startsWith ("Waiting for the capture: 1000 of 65536 samples"));
    EXPECT_EQ (trySavingEveryWay(), 0);
}

// After a fit the verdict sits above the plot, which gives it room rather than being covered;
// hovering shows the figures; live, the plot has the whole area again.
TEST_F (FitStatus, VerdictLineAboveThePlotWithFiguresOnHover)
{
    const auto livePlot = editor->visualizer->getBounds();
    EXPECT_FALSE (editor->statusLine->isVisible());

    fillWithDevice();
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());

    auto& line = *editor->statusLine;
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.getLead(), "Good.");
    EXPECT_TRUE (line.getText().startsWith ("The curve describes the device well")) << line.getText();
    EXPECT_EQ (line.getSeverity(), ui_core::StatusSeverity::good);
    EXPECT_EQ (line.getActionLabel(), "");
    EXPECT_EQ (line.getBounds(), juce::Rectangle<int> (0, 0, 700, PluginProcessorEditor::statusLineHeight));
    EXPECT_EQ (editor->visualizer->getBounds(), livePlot.withTrimmedTop (PluginProcessorEditor::statusLineHeight));

    EXPECT_FALSE (editor->statusDetails->isVisible());
    line.mouseEnter (testing_support::mouseEvent (line, { 100.0f, 10.0f }));
    ASSERT_TRUE (editor->statusDetails->isVisible());
    EXPECT_TRUE (editor->statusDetails->getHeading().startsWith ("Good. "));
    juce::StringArray labels;
    for (const auto& row : editor->statusDetails->getRows())
        labels.add (row.label);
    EXPECT_EQ (labels.joinIntoString (","), "FIT ERROR,MEMORY,LAG,INPUT LEVELS,LEVELS");
    EXPECT_TRUE (editor->statusDetails->getRows().front().value.endsWith ("dB (error-to-signal ratio of the static curve)"));
    EXPECT_GE (editor->statusDetails->getY(), line.getBottom());
    line.mouseExit (testing_support::mouseEvent (line, { 100.0f, 40.0f }));
    EXPECT_FALSE (editor->statusDetails->isVisible());

    click (*editor->playButton);
    EXPECT_FALSE (line.isVisible());
    EXPECT_EQ (editor->visualizer->getBounds(), livePlot);
}

// Y 2.5 samples late: the line names it and offers the fix, which moves "X Lag" in one host
// gesture and refits to a clean curve.
TEST_F (FitStatus, LagFindingSetsTheLagInOneGestureAndRefits)
{
    fillWithLateDevice (2.5);
    click (*editor->freezeButton);
    ASSERT_TRUE (waitForFit());

    auto& line = *editor->statusLine;
    EXPECT_EQ (line.getLead(), "Poor.");
    EXPECT_TRUE (line.getText().contains ("2.5 samples late")) << line.getText();
    ASSERT_EQ (line.getActionLabel(), "Set X Lag to 2.5");

    const auto before = processor->lastRawTable;
    ParameterEvents latencyX (processor->parameterHandles.latencyX.parameter);
    ParameterEvents latencyY (processor->parameterHandles.latencyY.parameter);
    click (line.getActionButton());

    EXPECT_EQ (latencyX.events.joinIntoString (","), "begin,value,end");
    EXPECT_TRUE (latencyY.events.isEmpty());
    EXPECT_NEAR (processor->parameterHandles.latencyX.get(), 2.5f, 0.006f);
    EXPECT_NEAR (editor->xLagBox->getValue(), 2.5, 0.006);

    ASSERT_TRUE (waitForFitState (PluginAudioProcessor::FitState::landed));
    testing_support::pumpMessages (20);
    EXPECT_NE (processor->lastRawTable, before);
    EXPECT_DOUBLE_EQ (processor->getFitContext().latencyX, (double) processor->parameterHandles.latencyX.get());
    EXPECT_EQ (line.getLead(), "Good.") << line.getText();
    EXPECT_EQ (line.getActionLabel(), "");
    EXPECT_TRUE (editor->canSave());
}
