// The processor's refit: aligns the frozen capture and fits it on a worker thread, whose result
// comes back to the message thread as the new table.
#include "processor/PluginProcessor.h"

#include "estimation/BinSmoothing.h"
#include "estimation/CaptureAlignment.h"
#include "estimation/TransferFunctionEstimator.h"

struct PluginAudioProcessor::FitResult
{
    std::shared_ptr<std::atomic<bool>> token;
    TransferFunctionEstimate estimate;
    MeasurementContext context;
    int smoothing = 0;   // what the estimate was smoothed with
    bool failed = false; // the estimator threw
};

bool PluginAudioProcessor::captureSnapshotAndRefit()
{
    // A copy that collided with the audio thread may be an old one: keep the frozen capture
    // as it is rather than fit that.
    const auto capacity = (size_t) captureRing.getCapacity();
    std::vector<double> x (capacity), y (capacity);
    if (! captureRing.snapshot (x.data(), y.data(), (int) capacity))
        return false;

    frozenX = std::move (x);
    frozenY = std::move (y);
    setFitState (FitState::pending);
    refitTransferFunction();
    return true;
}

void PluginAudioProcessor::setFitState (FitState state) noexcept
{
    fitState = state;
    ++fitSerial;
}

void PluginAudioProcessor::refitTransferFunction()
{
    if (frozenX.empty())
        return;

    if (fitInProgress.load())
    {
        refitQueued = true;
        setFitState (FitState::pending);
        return;
    }

    const int captureLength = parameterHandles.captureLengthSamples();
    const double latencyX = (double) parameterHandles.latencyX.get();
    const double latencyY = (double) parameterHandles.latencyY.get();

    auto aligned = alignFrozenCapture (frozenX, frozenY, (size_t) captureLength, latencyX, latencyY);

    if (aligned.x.empty())
    {
        setFitState (FitState::failed);
        return;
    }

    const int smoothing = (int) parameterHandles.smoothing.get();
    const int algorithmCode = (int) parameterHandles.algorithm();
    MeasurementContext context;
    context.sampleRate = getSampleRate();
    context.latencyX = latencyX;
    context.latencyY = latencyY;

    if (fitThread.joinable())
        fitThread.join();

    fitInProgress.exchange (true);
    refitQueued = false;
    setFitState (FitState::pending);

    try
    {
        fitThread = std::thread (runFitWorker, this, aliveToken, estimator, std::move (aligned.x), std::move (aligned.y),
                                 smoothing, algorithmCode, context);
    }
    catch (const std::system_error&)
    {
        // The system refused a thread: stay idle so a later freeze can try again.
        fitInProgress.store (false);
        setFitState (FitState::failed);
    }
}

void PluginAudioProcessor::runFitWorker (PluginAudioProcessor* processor, std::shared_ptr<std::atomic<bool>> token,
                                         Estimator estimator, std::vector<double> xs, std::vector<double> ys,
                                         int smoothing, int algorithmCode, MeasurementContext context)
{
    juce::Thread::setCurrentThreadName ("Tarnwell fit"); // found by name in debuggers and tests

    // Nothing may escape this thread: an exception here would end the host's process.
    try
    {
        auto result = std::make_shared<FitResult>();
        result->token = std::move (token);
        result->context = context;
        result->smoothing = smoothing;

        try
        {
            result->estimate = estimator (xs, ys, smoothing, (EstimationAlgorithm) algorithmCode, context);
        }
        catch (...) // std::bad_alloc above all: the estimators allocate some 10 MB
        {
            result->estimate = {};
            result->failed = true;
        }

        juce::MessageManager::callAsync ([processor, result]
        {
            if (! result->token->load())
                return;
            processor->handOffFitResult (std::move (*result));
        });
    }
    catch (...)
    {
        // Not even the hand-off could be made: leave the processor idle, so a later freeze can try again.
        processor->fitInProgress.store (false);
    }
}

void PluginAudioProcessor::handOffFitResult (FitResult&& result)
{
    fitInProgress.store (false);

    if (result.estimate.valid)
    {
        lastRawTable = std::move (result.estimate.rawTable);
        hasRawTable = true;
        fitReport = std::move (result.estimate.report);
        fitContext = result.context;
        fitError = false;
        setFitState (FitState::landed);

        // The smoothing may have changed while the fit ran (and the editor then re-smoothed the
        // previous table): the new curve takes the value of this moment.
        const int smoothing = (int) parameterHandles.smoothing.get();
        writeSmoothedBinsToTransferFunction (smoothing == result.smoothing ? result.estimate.table
                                                                          : finalizeTable (lastRawTable, smoothing));
    }
    else
    {
        fitError = result.failed;
        setFitState (FitState::failed);
    }

    if (refitQueued)
    {
        refitQueued = false;
        refitTransferFunction();
    }
}
