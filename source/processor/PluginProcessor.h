#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "estimation/MeasurementReport.h"
#include "estimation/TransferFunctionEstimator.h"
#include "processor/CaptureRingBuffer.h"
#include "processor/ParameterHandles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class PresetLibrary;

// Sits after a device under test: the main input carries the device's output (Y),
// the sidechain its input (X). Audio passes through untouched; the pairs are captured
// and, on request, fitted into a transfer-function table.
class PluginAudioProcessor : public juce::AudioProcessor
{
public:
    PluginAudioProcessor();
    ~PluginAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // Capture (audio thread writes, message thread reads).
    bool isCaptureComplete() const;

    // Transfer-function table and refit (message thread). A freeze fits only a clean copy of the
    // capture made by this call: false when the ring kept colliding with the audio thread, and
    // nothing changed (call again on a later tick).
    bool captureSnapshotAndRefit();
    void refitTransferFunction();
    void writeSmoothedBinsToTransferFunction (const std::vector<double>& values);
    void serialiseTransferFunction (juce::MemoryBlock& destination);

    // Declared before `parameters`, which keeps a pointer to it for its whole life.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    const ParameterHandles parameterHandles { parameters };
    std::unique_ptr<PresetLibrary> presetLibrary;
    CaptureRingBuffer captureRing;
    std::vector<std::atomic<double>> transferFunction; // one entry per point of the estimation grid
    std::function<void()> onTransferFunctionChanged;
    // Written once per block by the audio thread, polled by the editor's timer.
    std::atomic<bool> sidechainConnected { false };

private:
    template <typename Sample>
    void captureBlock (juce::AudioBuffer<Sample>&) noexcept;

public:
    std::vector<double> frozenX, frozenY;
    std::vector<double> lastRawTable;
    bool hasRawTable = false;

    // What the refit worker runs; tests put a failing one here. Read when a fit starts.
    using Estimator = std::function<TransferFunctionEstimate (const std::vector<double>&, const std::vector<double>&,
                                                              int smoothing, EstimationAlgorithm, const MeasurementContext&)>;
    Estimator estimator = estimateTransferFunction;

private:
    struct FitResult;
    static void runFitWorker (PluginAudioProcessor* processor, std::shared_ptr<std::atomic<bool>> token, Estimator estimator,
                              std::vector<double> xs, std::vector<double> ys, int smoothing, int algorithmCode,
                              MeasurementContext context);
    void handOffFitResult (FitResult&& result);

    std::thread fitThread;
    std::atomic<bool> fitInProgress { false };
    bool refitQueued = false;
    std::shared_ptr<std::atomic<bool>> aliveToken;

public:
    // For tests and the editor: whether an estimate is running.
    bool isFitInProgress() const noexcept { return fitInProgress.load(); }

    // Whether the table is the fit of the frozen capture with the current settings: no fit
    // asked for yet, one still to land, landed, or failed (the table still holds an older
    // curve). Message thread.
    enum class FitState
    {
        none,
        pending,
        landed,
        failed
    };
    FitState getFitState() const noexcept { return fitState; }
    // Changes with every change of the state, so a poller notices a fit that landed in between.
    uint32_t getFitSerial() const noexcept { return fitSerial; }
    // The landed fit's report, and the sample rate and lags it was made with.
    const MeasurementReport& getFitReport() const noexcept { return fitReport; }
    const MeasurementContext& getFitContext() const noexcept { return fitContext; }
    // A failed fit whose estimator threw (out of memory, say) rather than finding no curve.
    bool didFitFailWithError() const noexcept { return fitError; }

private:
    void setFitState (FitState) noexcept;

    FitState fitState = FitState::none;
    uint32_t fitSerial = 0;
    MeasurementReport fitReport;
    MeasurementContext fitContext;
    bool fitError = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
