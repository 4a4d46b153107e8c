#pragma once

#include "mediahost/internal.h"

// Reading the details a library keeps from a song file's tags (ID3v1/v2 in
// MP3, the iTunes items in MP4, Vorbis comments, APE, ASF, ...) with TagLib.
// Texts are UTF-8, kept exactly as stored.

#include <string>
#include <vector>

// Artwork formats as the artwork interface reports them.
enum ArtworkFormat { ARTWORK_UNKNOWN = 0, ARTWORK_JPEG = 1, ARTWORK_PNG = 2, ARTWORK_BMP = 3 };

struct TagArtwork {
    std::string data;  // the image bytes, unchanged
    int format = ARTWORK_UNKNOWN;
    std::string description;
};

struct TagDetails {
    std::string name, artist, album, albumArtist, composer, genre, grouping, comment, lyrics;
    int year = 0;
    int trackNumber = 0, trackCount = 0, discNumber = 0, discCount = 0;
    int bpm = 0;
    bool compilation = false;
    int rating = -1;  // 0 to 100 where the file stores one, else -1
    std::string sortName, sortArtist, sortAlbum, sortAlbumArtist, sortComposer, sortShow;
    std::string show, description, category;
    std::vector<TagArtwork> artwork;
};

// Fills `details` from the file's tags. A file without tags answers true
// with empty details; a file TagLib cannot read as audio answers false with
// the reason in `why`.
bool readTagDetails(const std::string& path, TagDetails& details, std::string& why);

// The format of image bytes from their signature (ARTWORK_UNKNOWN when none
// of the three).
int artworkFormatOf(const std::string& bytes);

// The length and format of a song as TagLib reads them from its headers,
// for files FFmpeg will not open (protected songs). false when TagLib
// cannot read the file's audio properties.
struct TagAudio {
    int durationMs = 0, bitRate = 0, sampleRate = 0, channels = 0;
};
bool readTagAudio(const std::string& path, TagAudio& audio);
