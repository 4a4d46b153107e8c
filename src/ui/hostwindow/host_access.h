#pragma once

// Small helpers over the media host's interface that the window's parts
// share: the sources and playlists, a playlist or track found again by its
// ids, and a result code as text. The ids themselves and walking a
// collection are the interface's own (mediahost/api/object_ids.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mediahost/api/itunes.h"

namespace hostwindow {

// The sources of the host and the playlists of a source, in the host's order.
std::vector<std::shared_ptr<IITSource>> sourcesOf(IiTunes& app);
std::vector<std::shared_ptr<IITPlaylist>> playlistsOf(IITSource& source);

// The object with those ids as a playlist or a track; null when it no longer
// exists or is of another kind.
std::shared_ptr<IITPlaylist> playlistByIds(IiTunes& app, const ITObjectIDs& ids);
std::shared_ptr<IITTrack> trackByIds(IiTunes& app, const ITObjectIDs& ids);

// The same track as reached through the library playlist (deleting that
// entry removes the song from the library); null when it is not there.
std::shared_ptr<IITTrack> libraryEntryOf(IiTunes& app, const ITObjectIDs& trackIds);

// The file behind a file or CD track; empty when it has none.
std::string locationOf(IITTrack& track);

// "0x80004005" and, for the codes a person meets, a few words.
std::string resultText(HRESULT hr);

}  // namespace hostwindow
