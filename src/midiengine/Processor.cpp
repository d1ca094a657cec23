#include "Processor.h"

#include "Engine.h"
#include "NoteEngine.h"
#include "NoteOutAction.h"
#include "PatternManager.h"
#include "ProcessorListener.h"
#include "Util.h"
#include "ViewManager.h"

#include <algorithm>
#include <cmath>

namespace {

// The tempo a block runs at when the host gives none: 120 beats a minute.
constexpr double kFallbackBeatsPerMinute = 120.0;
constexpr double kFallbackSampleRate = 44100.0;

bool positiveAndFinite(double value) {
    return std::isfinite(value) && value > 0.0;
}

// Every listed action is marked as handed to the controller, so that it is deleted after the piece.
void markSent(std::vector<NoteOutAction*>& actions) {
    for (NoteOutAction* action : actions) {
        if (action->type == NoteOutAction::kStart)
            action->sentStart = true;
        else
            action->sentStop = true;
    }
}

} // namespace

Processor::Processor(ProcessorListener* listener, Engine* engine) : listener(listener), engine(engine) {}

double Processor::usableSamplesPerBeat(double samplesPerBeat) const {
    if (positiveAndFinite(samplesPerBeat)) return samplesPerBeat;
    double sampleRate = util && positiveAndFinite(util->sampleRate) ? util->sampleRate : kFallbackSampleRate;
    return sampleRate * 60.0 / kFallbackBeatsPerMinute;
}

// Audio thread.
void Processor::processDoubleReplacing(double samplePosition, double blockOffset, double samplesPerBeat,
                                       bool transportRunning, bool, double, double loopEnd, int frames,
                                       bool hostIsCubase) {
    NoteEngine* noteEngine = engine->noteEngine;
    const bool running = transportRunning;
    const bool wasStopped = !lastTransportRunning;

    // A host without a tempo (0, negative, not a number) must not stop the clock or divide by zero.
    if (!positiveAndFinite(samplesPerBeat)) {
        samplesPerBeat = usableSamplesPerBeat(samplesPerBeat);
        if (util) util->samplesPerBeat = samplesPerBeat;
    }
    if (!std::isfinite(samplePosition)) samplePosition = 0.0;
    // The steps are placed from the timing record's positions: a host position that is not a
    // number gives way to what the block's sample position says.
    if (util && running) {
        if (!std::isfinite(util->samplePosition)) util->samplePosition = samplePosition;
        if (!std::isfinite(util->beatPosition)) util->beatPosition = util->samplePosition / samplesPerBeat;
    }

    if (position == -1.0 && hostIsCubase) position = samplePosition;
    double piecePosition = samplePosition;
    if (!running) {
        // While the transport is stopped the engine runs on its own clock.
        if (util) {
            util->samplePosition = position;
            util->beatPosition = position / samplesPerBeat;
        }
        piecePosition = position;
    }

    // What the controller asked of the key areas from other threads (and from inside the last
    // block) is done here, before any note of the block is handled.
    engine->patternManager->applyRequests();

    // Offsets are limited to the block first: the block's events then act in the order of the
    // samples they fall due at.
    noteEngine->limitPendingOffsets(frames);
    if (noteEngine->preProcess(piecePosition) && listener) listener->prosessorStarted(true);

    const double resetPosition = hostIsCubase ? -1.0 : 0.0;
    const bool justStopped = lastTransportRunning && !running;
    double remaining = frames;
    double offset = blockOffset;

    while (remaining > 0) {
        if (!running && noteEngine->heldTotal <= 0) {
            // Nothing is held: the own clock waits at its start (in Cubase the host position
            // where the transport stopped), so that the next key starts it at the key's own
            // sample, wherever the host cut its blocks.
            position = hostIsCubase ? samplePosition : resetPosition;
            piecePosition = position;
            if (util) {
                util->samplePosition = position - offset;
                util->beatPosition = util->samplePosition / samplesPerBeat;
            }
        }
        const int n = noteEngine->processNotes(piecePosition, remaining, loopEnd);
        if (n == 0) break;
        remaining -= n;

        if (noteEngine->heldTotal <= 0 || justStopped) {
            if (!((wasStopped || running) && noteEngine->idle))
                runStopSequence(remaining, resetPosition, static_cast<int>(offset));
        } else {
            const bool restart = lastTransportRunning != running || !running;
            doProcess(piecePosition, n, samplesPerBeat, restart, static_cast<int>(offset));
            noteEngine->postProcessOutgoingNotes();
            std::vector<NoteOutAction*>& outgoing = noteEngine->outgoing;
            if (!outgoing.empty()) {
                markSent(outgoing);
                if (listener) listener->processNotes(&outgoing, n);
            }
            noteEngine->postProcess();
            lastTransportRunning = running;
        }

        if (!running)
            position += n;
        else
            position = resetPosition;
        piecePosition += n;
        offset += n;
    }

    if (noteEngine->heldTotal <= 0) {
        position = resetPosition;
        if (!running && util) util->beatPosition = 0.0;
    }
    lastTransportRunning = running;
}

// Audio thread: releases everything once the last input note is gone or the transport stopped.
// The sequence runs at `pieceOffset` in the block: its note-offs go out there, not at the block
// start, where they would come before the notes that started earlier in the block and leave
// those sounding.
void Processor::runStopSequence(double remaining, double resetPosition, int pieceOffset) {
    NoteEngine* noteEngine = engine->noteEngine;
    noteEngine->stop();
    engine->viewManager->viewEvent(ViewManager::kEmptyPlayingNotes, nullptr);
    noteEngine->postProcessOutgoingNotes();
    for (NoteOutAction* action : noteEngine->outgoing)
        action->start = std::max(action->start, static_cast<double>(pieceOffset));
    markSent(noteEngine->outgoing);
    if (listener) {
        listener->prosessorStarted(false);
        listener->processNotes(&noteEngine->outgoing, static_cast<int>(remaining));
    }
    position = resetPosition;
    noteEngine->postProcess();
}
