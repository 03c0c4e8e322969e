// The processor's refit: aligns the frozen capture and fits it on a worker thread, whose result
// comes back to the message thread as the new table.
#include "processor/PluginProcessor.h"

#include "estimation/CaptureAlignment.h"
#include "estimation/TransferFunctionEstimator.h"

struct PluginAudioProcessor::FitResult
{
    std::shared_ptr<std::atomic<bool>> token;
    TransferFunctionEstimate estimate;
};

void PluginAudioProcessor::captureSnapshotAndRefit()
{
    const int capacity = captureRing.getCapacity();
    frozenX.resize ((size_t) capacity);
    frozenY.resize ((size_t) capacity);
    captureRing.snapshot (frozenX.data(), frozenY.data(), capacity);
    refitTransferFunction();
}

void PluginAudioProcessor::refitTransferFunction()
{
    if (frozenX.empty())
        return;

    if (fitInProgress.load())
    {
        refitQueued = true;
        return;
    }

    const int captureLength = parameterHandles.captureLengthSamples();
    const double latencyX = (double) parameterHandles.latencyX.get();
    const double latencyY = (double) parameterHandles.latencyY.get();

    auto aligned = alignFrozenCapture (frozenX, frozenY, (size_t) captureLength, latencyX, latencyY);

    if (aligned.x.empty())
        return;

    const int smoothing = (int) parameterHandles.smoothing.get();
    const int algorithmCode = (int) parameterHandles.algorithm();

    if (fitThread.joinable())
        fitThread.join();

    fitInProgress.exchange (true);
    refitQueued = false;

    try
    {
        fitThread = std::thread (runFitWorker, this, aliveToken, std::move (aligned.x), std::move (aligned.y),
                                 smoothing, algorithmCode);
    }
    catch (const std::system_error&)
    {
        // The system refused a thread: stay idle so a later freeze can try again.
        fitInProgress.store (false);
    }
}

void PluginAudioProcessor::runFitWorker (PluginAudioProcessor* processor, std::shared_ptr<std::atomic<bool>> token,
                                         std::vector<double> xs, std::vector<double> ys, int smoothing,
                                         int algorithmCode)
{
    juce::Thread::setCurrentThreadName ("Tarnwell fit"); // found by name in debuggers and tests

    auto estimate = estimateTransferFunction (xs, ys, smoothing, (EstimationAlgorithm) algorithmCode);

    auto result = std::make_shared<FitResult>();
    result->token = std::move (token);
    result->estimate = std::move (estimate);

    juce::MessageManager::callAsync ([processor, result]
    {
        if (! result->token->load())
            return;
        processor->handOffFitResult (std::move (*result));
    });
}

void PluginAudioProcessor::handOffFitResult (FitResult&& result)
{
    fitInProgress.store (false);

    if (result.estimate.valid)
    {
        lastRawTable = std::move (result.estimate.rawTable);
        hasRawTable = true;
        writeSmoothedBinsToTransferFunction (result.estimate.table);
    }

    if (refitQueued)
    {
        refitQueued = false;
        refitTransferFunction();
    }
}
