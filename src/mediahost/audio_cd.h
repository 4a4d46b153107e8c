#pragma once

#include "mediahost/internal.h"

// Audio CDs: the table of contents and names of a disc in a drive or of a disc
// image (CUE/BIN, and the other images libcdio opens: TOC, NRG), and ripping
// one track into a WAV file with paranoia reads.
//
// Both functions may run at the same time on different threads; each call
// opens the source for itself.

#include <cstdint>
#include <string>
#include <vector>

#include "codec.h"

struct CdTrack {
    int number = 0;         // as on the disc, 1..99
    std::string title;      // CD-Text or the cue sheet's TITLE; "Track NN" when none
    std::string performer;  // CD-Text or the cue sheet's PERFORMER; may be empty
    int32_t durationMs = 0;
    int32_t firstLsn = 0, sectors = 0;
};

struct CdDisc {
    std::string source;            // the image path or device as given
    std::string title, performer;  // the disc's own names; empty when none
    std::vector<CdTrack> tracks;   // audio tracks only, in order
};

// Reads the disc's table of contents and names. false with `why` when the
// source cannot be opened (missing file, a cue sheet whose BIN is missing, not
// a disc image, no disc in the drive) or holds no audio track.
bool cdReadDisc(const std::string& source, CdDisc& disc, std::string& why);

// Rips one audio track with paranoia reads into a 16-bit 44100 Hz stereo PCM
// WAV at `output` (replacing a file already there only on success), reporting
// progress as (sectors done, sectors in the track) and stopping when progress
// answers false. On failure `output` is not created and `why` says what went
// wrong.
bool cdRipTrack(const std::string& source, int trackNumber, const std::string& output,
                const MediaCodec::Progress& progress, std::string& why);
