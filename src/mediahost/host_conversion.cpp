// One conversion, as the conversion worker runs it: the new file is made
// outside the host's lock, read back as an import reads it, and added to
// the library under the lock; its status and events follow it.

#include <chrono>
#include <cstdio>
#include <thread>

#include "mediahost/extra_sources.h"
#include "mediahost/host_core.h"
#include "mediahost/host_paths.h"
#include "platform/files.h"

namespace mediahost {

// ---- Events ---------------------------------------------------------------------

void HostCore::postConversionEvent(const std::shared_ptr<ConvertOp>& op, int32_t dispid,
                                   EventArgs args) {
    EventDispatcher::Sinks sinks;
    {
        std::lock_guard<std::mutex> lock(op->mutex);
        for (const auto& entry : op->sinks)
            sinks.push_back(entry.second);
    }
    if (!sinks.empty())
        events_.post(std::move(sinks), dispid, std::move(args));
}

// ---- Conversion -----------------------------------------------------------------

void HostCore::runConversion(const std::shared_ptr<ConvertOp>& op) {
    const auto stopped = [&] { return conversions_.stopped(*op); };
    // A held conversion waits here, as a conversion that never finishes.
    while (hostFaults().conversionsHeld() && !stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    const TrackInfo& src = op->sourceInfo;
    std::string output;
    std::string why;
    bool ok = false;
    if (hostFaults().takeConversionFailure()) {
        why = "injected failure";
    } else if (!stopped()) {
        const std::string folder = conversionFolder(mediaFolder_, src.artist, src.album);
        const std::string stem =
            safeFileName(src.name.empty() ? files::stem(op->input) : src.name, "Untitled");
        if (makeFolders(folder))
            output = reserveUniqueFile(folder, stem, op->extension);
        if (output.empty())
            why = "cannot create a file in " + folder;
        else
            ok = convertInto(op, output, why);
    }
    // The new file is read back as an import would read it: what the
    // encoder made, with the details it wrote.
    ImportedSong made;
    if (ok && !readImportedSong(*codec_, output, made, why))
        ok = false;
    if (!ok && !output.empty())
        std::remove(output.c_str());

    {
        std::unique_lock<std::mutex> lock(mutex_);
        int32_t newTrack = 0;
        if (ok && alive_.load()) {
            TrackInfo info = made.info;
            std::vector<ArtworkRec> artwork = std::move(made.artwork);
            if (op->fromTrack) {
                // A player's new version keeps every detail of the song.
                info = src;
                artwork = op->sourceArtwork;
                info.kind = ITTrackKindFile;
                info.durationMs = made.info.durationMs;
                info.bitRate = made.info.bitRate;
                info.sampleRate = made.info.sampleRate;
                info.channels = made.info.channels;
                info.size = made.info.size;
            }
            info.location = canonicalPath(output);
            newTrack = library_->addTrack(library_->model().librarySourceId, info, artwork);
            if (newTrack == 0) {
                why = "cannot write the library: " + library_->lastError();
                std::remove(output.c_str());
            }
        } else if (ok) {
            std::remove(output.c_str());  // the host quit meanwhile
        }
        conversions_.finished(op, newTrack != 0 ? std::string() : why.empty() ? "stopped" : why);
        std::lock_guard<std::mutex> opLock(op->mutex);
        if (newTrack != 0)
            op->resultTracks.push_back(newTrack);
        op->inProgress = false;
    }
    postConversionEvent(op, ITConvertOperationComplete, {});
    // Nothing more comes from this conversion; a sink that holds its status
    // object would otherwise keep both alive.
    std::lock_guard<std::mutex> lock(op->mutex);
    op->sinks.clear();
}

bool HostCore::convertInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                           std::string& why) {
    const std::string name = op->sourceInfo.name;
    const MediaCodec::Progress progress = [&](int32_t done, int32_t maximum) {
        {
            std::lock_guard<std::mutex> lock(op->mutex);
            op->progress = done;
            op->maxProgress = maximum;
        }
        postConversionEvent(op, ITConvertOperationStatusChanged, {name, done, maximum});
        return !conversions_.stopped(*op);
    };
    const EncodeDetails details = op->fromTrack ? encodeDetailsOf(op->sourceInfo) : EncodeDetails{};
    if (op->fromTrack && op->sourceInfo.kind == ITTrackKindCD)
        return ripInto(op, output, details, progress, why);
    return codec_->convertWithDetails(op->input, output, op->encoder, details, progress, why);
}

bool HostCore::ripInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                       const EncodeDetails& details, const MediaCodec::Progress& progress,
                       std::string& why) {
    std::string disc;
    int number = 0;
    if (!readDiscStub(op->input, disc, number)) {
        why = "the disc is no longer inserted: " + op->input;
        return false;
    }
    if (op->encoder == "WAV Encoder")
        return cdRipTrack(disc, number, output, progress, why);
    // Other encoders take the ripped audio from a WAV file beside the output.
    const std::string ripped = output + ".rip.wav";
    bool ok = cdRipTrack(disc, number, ripped, progress, why) &&
              codec_->convertWithDetails(ripped, output, op->encoder, details, progress, why);
    std::remove(ripped.c_str());
    return ok;
}

}  // namespace mediahost
