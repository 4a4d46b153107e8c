#include "engine/process_results.h"

#include <mutex>

#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "platform/window_messages.h"

namespace {

// Names are asked of the host with room for 512 characters, paths 1024.
constexpr size_t kTitleChars = 512;

// A copy of entry `index` of a result list, taken under the run's mutex.
template <typename Entry>
bool entryAt(ZelpEngine* engine, const std::vector<Entry> ZelpEngine::*list, int32_t index,
             Entry& out) {
    std::lock_guard<std::mutex> lock(engine->runMutex);
    const std::vector<Entry>& entries = engine->*list;
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return false;
    out = entries[static_cast<size_t>(index)];
    return true;
}

// The path of a track; found or not is all the same to the lists (an empty
// text for a track that is gone).
int pathOf(ZelpEngine* engine, const TrackIds& ids, std::string& path) {
    int found = 0;
    path.clear();
    return itunesSdkGetFullpathFromIDs(engine->host, ids, path, found);
}

// Hands `message` to the window: queued for the reader that drains them
// (waiting for its answer when asked), or, with none, sent to the message
// window on this thread with a pointer to the text, which outlives the send.
void deliver(ZelpEngine* engine, const EngineMessage& message, bool waitForAnswer) {
    const bool queued =
        waitForAnswer ? engine->messages.postAndWait(message) : engine->messages.post(message);
    if (queued)
        return;
    const intptr_t textParam = message.text.empty() ? 0 : reinterpret_cast<intptr_t>(&message.text);
    platformSendMessage(engine->window, message.message, static_cast<uintptr_t>(message.code),
                        textParam);
}

int basicInfoOf(ZelpEngine* engine, int32_t index, std::string& name, std::string& artist,
                std::string& album) {
    LastNotProcessedEntry entry;
    if (engine == nullptr || !entryAt(engine, &ZelpEngine::lastNotProcessed, index, entry))
        return NOT_OKAY;
    return itunesSdkGetSongBasicInfo(engine->host, entry.ids, name, artist, album);
}

}  // namespace

int itunesZelpRegisterRunMessages(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    engine->processingFinishedMessage =
        platformRegisterWindowMessage(kProcessingFinishedMessageName);
    engine->issueErrorMessage = platformRegisterWindowMessage(kIssueErrorMessageName);
    return engine->processingFinishedMessage != 0 && engine->issueErrorMessage != 0 ? OKAY
                                                                                    : NOT_OKAY;
}

int itunesZelp_ProcessFinished(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    engine->runOutcome.store(engine->stopRequested.load() != 0 ? RUN_OUTCOME_STOPPED
                                                               : RUN_OUTCOME_FINISHED);
    engine->state.store(STATE_IDLE);
    engine->resultsChanged.store(1);
    // The run is over once the window has dealt with its end (the summary,
    // the playback window), or once a stop or the shutdown gives up waiting.
    deliver(engine, {engine->processingFinishedMessage, 0, {}, 0}, true);
    return OKAY;
}

int itunesZelp_IssueMsgString(ZelpEngine* engine, int32_t code, const std::string& text) {
    if (engine == nullptr)
        return NOT_OKAY;
    // The message window shows the issue without waiting for the person:
    // the run goes on.
    deliver(engine, {engine->issueErrorMessage, code, text, 0}, false);
    return OKAY;
}

int itunesZelp_LastProcessedAddSong(ZelpEngine* engine, const TrackIds& enhancedIds,
                                    const TrackIds& originalIds, int32_t action) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::lock_guard<std::mutex> lock(engine->runMutex);
    engine->lastProcessed.push_back({enhancedIds, originalIds, action});
    return OKAY;
}

int itunesZelp_LastNotProcessedAddSong(ZelpEngine* engine, const TrackIds& ids, int32_t reason) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::lock_guard<std::mutex> lock(engine->runMutex);
    engine->lastNotProcessed.push_back({ids, reason});
    return OKAY;
}

int itunesZelp_LastProcessedGetCount(ZelpEngine* engine, int32_t& count) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::lock_guard<std::mutex> lock(engine->runMutex);
    count = static_cast<int32_t>(engine->lastProcessed.size());
    return OKAY;
}

int itunesZelp_LastNotProcessedGetCount(ZelpEngine* engine, int32_t& count) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::lock_guard<std::mutex> lock(engine->runMutex);
    count = static_cast<int32_t>(engine->lastNotProcessed.size());
    return OKAY;
}

int itunesZelp_LastNotProcessedGetReason(ZelpEngine* engine, int32_t index, int32_t& reason) {
    LastNotProcessedEntry entry;
    if (engine == nullptr || !entryAt(engine, &ZelpEngine::lastNotProcessed, index, entry))
        return NOT_OKAY;
    reason = entry.reason;
    return OKAY;
}

int itunesZelp_LastProcessedGetFullpaths(ZelpEngine* engine, int32_t index,
                                         std::string& originalPath, std::string& enhancedPath) {
    LastProcessedEntry entry;
    if (engine == nullptr || !entryAt(engine, &ZelpEngine::lastProcessed, index, entry))
        return NOT_OKAY;
    if (pathOf(engine, entry.originalIds, originalPath) != OKAY)
        return NOT_OKAY;
    return pathOf(engine, entry.enhancedIds, enhancedPath);
}

int itunesZelp_LastProcessedGetTitles(ZelpEngine* engine, int32_t index, std::string& originalTitle,
                                      std::string& enhancedTitle) {
    LastProcessedEntry entry;
    if (engine == nullptr || !entryAt(engine, &ZelpEngine::lastProcessed, index, entry))
        return NOT_OKAY;
    if (itunesSdkGetSongName(engine->host, entry.originalIds, originalTitle, kTitleChars) != OKAY)
        return NOT_OKAY;
    return itunesSdkGetSongName(engine->host, entry.enhancedIds, enhancedTitle, kTitleChars);
}

int itunesZelp_LastNotProcessedGetTitle(ZelpEngine* engine, int32_t index, std::string& text) {
    std::string artist, album;
    return basicInfoOf(engine, index, text, artist, album);
}

int itunesZelp_LastNotProcessedGetArtist(ZelpEngine* engine, int32_t index, std::string& text) {
    std::string name, album;
    return basicInfoOf(engine, index, name, text, album);
}

int itunesZelp_LastNotProcessedGetAlbum(ZelpEngine* engine, int32_t index, std::string& text) {
    std::string name, artist;
    return basicInfoOf(engine, index, name, artist, text);
}

void itunesZelpEmptyRunResults(ZelpEngine* engine) {
    std::lock_guard<std::mutex> lock(engine->runMutex);
    engine->lastProcessed.clear();
    engine->lastNotProcessed.clear();
}
