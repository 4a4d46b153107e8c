/*
 * Runs shell commands for the tag tests. run turns testkit::runCommand's status and output into a
 * ToolRun, and bounded prefixes a command so that a hang is killed after 60 seconds. The remaining
 * helpers build ffprobe, ffmpeg and mutagen command lines with quote and reduce their output to
 * strings or to lists of non-empty lines. id3TagSize decodes the size field of an ID3v2 header.
 */
#include "tags/tool_runs.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "support/command_runner.h"

std::string quote(const std::string& text) {
    return testkit::shellQuote(text);
}

ToolRun run(const std::string& command) {
    testkit::CommandResult result = testkit::runCommand(command);
    ToolRun r;
    // A status of -1 is taken as an ending by a signal, and code keeps the -1 so the failure
    // message shows it.
    r.exited = result.status != -1;
    r.code = result.status;
    r.out = std::move(result.output);
    return r;
}

std::string bounded(const std::string& command) {
    // KILL cannot be caught, so a stuck tool always ends after 60 seconds.
    return "timeout -s KILL 60 " + command;
}

std::string probeErrors(const std::string& path) {
    ToolRun r = run(bounded("ffprobe -v error " + quote(path) + " 2>&1"));
    // A non-zero exit is prefixed to the text, so a tool that fails silently still yields a
    // non-empty answer.
    return r.code == 0 ? r.out : "exit " + std::to_string(r.code) + ": " + r.out;
}

std::string decodePcm(const std::string& path, std::string* errors) {
    // stderr goes to a side file so stdout carries only PCM bytes; the file sits beside the audio,
    // so that folder must be writable.
    const std::string errorFile = path + ".decode-errors";
    ToolRun r = run(bounded("ffmpeg -nostdin -v error -i " + quote(path) +
                            " -map 0:a -f s16le - 2>" + quote(errorFile)));
    const Bytes err = readBytes(errorFile);
    std::remove(errorFile.c_str());
    if (errors != nullptr)
        *errors = std::string(err.begin(), err.end()) +
                  (r.code == 0 ? "" : " (exit " + std::to_string(r.code) + ")");
    return r.out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline splits on newlines and empty lines are skipped, so "a\n\nb" gives {"a", "b"}.
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

std::vector<std::string> mutagenTags(const std::string& path) {
    std::vector<std::string> tags;
    // Lines beginning "-- " or "- " are left out; every other line counts as a tag.
    for (const std::string& line : lines(run(bounded("mutagen-inspect " + quote(path))).out))
        if (line.rfind("-- ", 0) != 0 && line.rfind("- ", 0) != 0)
            tags.push_back(line);
    return tags;
}

std::string mutagenId3(const std::string& path) {
    // Prints the tag size and then the sorted frame keys; with stderr merged, a reader error
    // replaces both lines, which the callers notice because the first line is not the expected
    // size.
    return run(bounded("/usr/bin/python3 -c " +
                       quote("import sys, mutagen.id3 as I\n"
                             "t = I.ID3(sys.argv[1])\n"
                             "print(t.size)\n"
                             "print(sorted(f.HashKey for f in t.values()))\n") +
                       " " + quote(path) + " 2>&1"))
        .out;
}

std::vector<std::string> mutagenAtoms(const std::string& path) {
    // Walks the atom tree depth-first, joining names with dots and printing each atom's length, so
    // a nested atom shows as "moov.udta.meta.uuid 56".
    return lines(run(bounded("/usr/bin/python3 -c " +
                             quote("import sys\n"
                                   "from mutagen.mp4 import Atoms\n"
                                   "def walk(atoms, prefix):\n"
                                   "    for a in atoms:\n"
                                   "        name = a.name.decode('latin-1')\n"
                                   "        print(prefix + name, a.length)\n"
                                   "        if a.children is not None:\n"
                                   "            walk(a.children, prefix + name + '.')\n"
                                   "walk(Atoms(open(sys.argv[1], 'rb')).atoms, '')\n") +
                             " " + quote(path) + " 2>&1"))
                     .out);
}

bool contains(const std::vector<std::string>& all, const std::string& wanted) {
    return std::find(all.begin(), all.end(), wanted) != all.end();
}

bool startsWithAny(const std::vector<std::string>& all, const std::string& prefix) {
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

std::uint32_t id3TagSize(const Bytes& file) {
    // The same sync-safe decode of header bytes 6 to 9; the value leaves out the 10-byte header,
    // and the file must hold at least 10 bytes.
    return ((std::uint32_t{file[6]} & 0x7f) << 21) | ((std::uint32_t{file[7]} & 0x7f) << 14) |
           ((std::uint32_t{file[8]} & 0x7f) << 7) | (file[9] & 0x7f);
}
