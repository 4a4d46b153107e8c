#pragma once

// Conversion and import: choosing the host's encoder, having the host convert
// a track or a file and import the result, adding and removing library
// tracks, small edits of a track, and the conversion progress for the
// progress display.

#include <string>

#include "host/host_types.h"

struct ItunesSdkContext;  // the host context, opaque outside the bridge

// The folder under which the host writes what it converts (the decoded WAV
// and the encoded file before it is moved), with its trailing '/'.
int itunesSdkGetMediaFolder(ItunesSdkContext* context, std::string& folder);
// The folder where the host puts the new file of a conversion: for a track,
// by its artist and album; for a file, with both empty.
int itunesSdkGetConversionFolder(ItunesSdkContext* context, const std::string& artist,
                                 const std::string& album, std::string& folder);
// Makes the named encoder ("WAV Encoder", "AAC Encoder", "MP3 Encoder") the
// host's current encoder.
int itunesSdkUtilsSetEncoder(ItunesSdkContext* context, const std::string& encoderName);
// Converts a library track with the current encoder and imports the result;
// `newIds` are the new track's.
int itunesSdkUtilsConvertAndImportFile(ItunesSdkContext* context, const TrackIds& sourceIds,
                                       int timeoutSeconds, TrackIds& newIds);
// The same for a file.
int itunesSdkUtilsConvertAndImportFile(ItunesSdkContext* context, const std::string& path,
                                       int timeoutSeconds, TrackIds& newIds);
// Adds an existing file to the library.
int itunesSdkUtilsAddSongToLibraryPlaylist(ItunesSdkContext* context, const std::string& path,
                                           TrackIds& ids);
// Deletes the track from the library (the file stays), trying for up to
// 180 s while the host refuses; at once NOT_OKAY when the refusal lasts (a
// full disk, a library it may not write), the run is stopped or the host
// quits.
int itunesSdkUtilsRemoveTrackFromLibrary(ItunesSdkContext* context, const TrackIds& ids);
// Appends a blank and the suffix to the track's name.
int itunesSdkUtilsUpdateTrackName(ItunesSdkContext* context, const TrackIds& ids,
                                  const std::string& suffix);
// Appends the text to the track's comment.
int itunesSdkUtilsAppendComment(ItunesSdkContext* context, const TrackIds& ids,
                                const std::string& text);
// progress / maximum of the running conversion, 0 while the maximum is not
// above 0.
int itunesSdkGetConversionProgress(ItunesSdkContext* context, float& fraction);
int itunesSdkResetConversionProgress(ItunesSdkContext* context);
// With `abandon` 1, a conversion being waited for (and any started until it
// is cleared with 0) is stopped in the host, which removes its partial
// output, and the conversion answers NOT_OKAY at once.
int itunesSdkAbandonConversion(ItunesSdkContext* context, int abandon);
