/*
 * zelpTrace writes only through traceOn, and zelpFailure only through traceWriter; each does
 * nothing when its pointer is null. zelpIdsText joins the four ids with commas.
 */
#include "engine/engine_trace.h"

#include "engine/zelp_engine.h"
#include "platform/trace_log.h"

void zelpTrace(ZelpEngine* engine, const std::string& line) {
    if (engine->traceOn != nullptr)
        engine->traceOn->MessageW(1, line);
}

void zelpFailure(ZelpEngine* engine, const std::string& line) {
    if (engine->traceWriter != nullptr)
        engine->traceWriter->MessageW(1, line);
}

std::string zelpIdsText(const TrackIds& ids) {
    return std::to_string(ids.sourceId) + ", " + std::to_string(ids.playlistId) + ", " +
           std::to_string(ids.trackId) + ", " + std::to_string(ids.databaseId);
}
