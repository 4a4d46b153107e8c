#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/tag_fixtures.h"

// Running the independent tools (ffprobe, ffmpeg, mutagen) and reading their
// answers. Every run is bounded in time, so a hang shows as a failure.

std::string quote(const std::string& text);

struct ToolRun {
    bool exited = false;
    int code = -1;  // exit status, -1 when ended by a signal
    std::string out;
};

// Runs a shell command, collecting its standard output.
ToolRun run(const std::string& command);
std::string bounded(const std::string& command);

// ffprobe's complaints on opening the file (empty: none).
std::string probeErrors(const std::string& path);
// The decoded audio as 16-bit PCM; `errors` gets what ffmpeg complained about.
std::string decodePcm(const std::string& path, std::string* errors);
std::vector<std::string> lines(const std::string& text);
// mutagen-inspect's tag lines (the file name and stream lines dropped).
std::vector<std::string> mutagenTags(const std::string& path);
// mutagen's strict ID3 reader: the whole tag's size, then its frame keys; or the error.
std::string mutagenId3(const std::string& path);
// mutagen's view of the MP4 atom tree: "moov.udta.meta.uuid 56" lines.
std::vector<std::string> mutagenAtoms(const std::string& path);

bool contains(const std::vector<std::string>& all, const std::string& wanted);
bool startsWithAny(const std::vector<std::string>& all, const std::string& prefix);
std::uint32_t id3TagSize(const Bytes& file);
