/*
 * Holds every user-visible string in two numbered tables, one for messages and status lines and
 * one for dialog templates and controls. Both are built once on first use. Lookups return an empty
 * string for an absent number, which callers rely on for intentionally blank lines. The host's
 * display name is spliced into each text that names the player.
 */
#include "ui/text/ui_strings.h"

#include <unordered_map>

namespace {

using Table = std::unordered_map<int, std::string>;

// The static table is built on the first call only. Later calls still compute `host`, but it is
// not used again. C++ guarantees that a function-local static is initialised once, even when
// called from several threads.
const Table& stringTable() {
    const std::string host = kMediaHostName;
    // The numbers fall into groups. 1003 to 1053 are message and dialog bodies. 1200 to 1232 are
    // status lines, read in pairs n and n + 1 by the idle rules. 1402 to 1508 are menu labels.
    // 1700 to 1714 are issue messages, reached as STR_ISSUE_BASE plus the issue code. Numbers left
    // out, such as 1205, 1229 and 1230, read as empty. The Restore and Delete texts are fragments:
    // "You have", a count, then the singular or plural tail. 1046 and 1053 hold the same sentence
    // for reasons 11 and 12.
    static const Table table = {
        {1003, "iZEL makes the songs of your " + host +
                   " library sound fuller and clearer.\nYour original songs are kept unless you "
                   "choose to replace them."},
        {1006, "iZEL Message"},
        {1008, "Name"},
        {1014, "Unable to start " + host + ".  Please make sure " + host + " is installed."},
        {1015, "Artist"},
        {1025, "ORIGINAL"},
        {1026, "ENHANCED"},
        {1033,
         "First you must select a song from within " + host + "\nthat you would like to enhance."},
        {1036,
         "The following song was not processed because an iZEL enhanced copy already exists in "
         "your library."},
        {1037, "The following song could not be processed."},
        {1038,
         "The following song was not processed because it has already been enhanced by iZEL."},
        {1039, "The following song was not processed because it has an unsupported format."},
        {1040, "more songs were not processed."},
        {1041, "One more song was not processed."},
        {1044, "Song"},
        {1045, "The following song was not processed because it is loaded on an iPod."},
        {1046,
         "The following song was not processed because it has unsupported sampling frequency or "
         "data rate."},
        {1047, "You have"},
        {1048,
         "original song backed up.\n\nClick OK to restore the original song and load it "
         "back into your " +
             host + " library.\n\nThe enhanced version of your song will remain in your " + host +
             " library."},
        {1049,
         "original songs backed up.\n\nClick OK to restore the original songs and load "
         "them back into your " +
             host + " library.\n\nThe enhanced versions of your songs will remain in your " + host +
             " library."},
        {1050, "You have"},
        {1051,
         "original song backed up.\n\nClick OK to delete the backup in order to free up disk "
         "space."},
        {1052,
         "original songs backed up.\n\nClick OK to delete the backups in order to free up disk "
         "space."},
        {1053,
         "The following song was not processed because it has unsupported sampling frequency or "
         "data rate."},
        {1200, "Processing in progress..."},
        {1202, "Processing is complete."},
        {1204, "Play or select a song in " + host + "."},
        {1206, "Press ENHANCE to create an"},
        {1207, "enhanced copy of your song."},
        {1208, "Press ENHANCE to create"},
        {1209, "enhanced copies of your songs."},
        {1210, "Press the ENHANCE button to"},
        {1211, "enhance your song."},
        {1212, "Press the ENHANCE button to"},
        {1213, "enhance your songs."},
        {1214, "Selected song has already been"},
        {1215, "enhanced with iZEL."},
        {1216, "An iZEL enhanced version of"},
        {1217, "selected song already exists."},
        {1218, "Selected song is protected and"},
        {1219, "therefore cannot be enhanced."},
        {1220, "Unsupported track format."},
        {1221, "Must be MP3, AAC or CD format."},
        {1222, "Selected song is missing and"},
        {1223, "therefore cannot be enhanced."},
        {1224, "Songs loaded on iPods cannot be"},
        {1225, "directly enhanced."},
        {1226, "Unsupported sampling frequency"},
        {1227, "or data rate."},
        {1228, "Library analysis in progress..."},
        {1231, "Song file appears to be"},
        {1232, "corrupt and cannot be enhanced."},
        {1402, "Options..."},
        {1403, "Help..."},
        {1404, "Manual..."},
        {1405, "About..."},
        {1406, "Backups..."},
        {1407, "Restore..."},
        {1408, "Delete..."},
        {1500, "Menu"},
        {1502, "Stop Processing"},
        {1503, "Minimize"},
        {1504, "Close"},
        {1505, "Visit iZEL Website"},
        {1506, "Rip and Enhance CD"},
        {1507, "Enhance Entire Library"},
        {1508, "Enhance Selected Songs"},
        {1700, "Unable to replace song file"},
        {1701, "Unable to replace song lyrics"},
        {1702, "Unable to replace song art"},
        {1703, "Unable to find " + host + " preferences file"},
        {1704, "Unable to backup " + host + " preferences file"},
        {1705, "Unable to find backup " + host + " preferences file"},
        {1706, "Unable to restore " + host + " preferences file"},
        {1707, "Unable to insert MP3 Tag"},
        {1708, "Unable to insert M4A Tag"},
        {1709, "Wav file to process has unsupported format"},
        {1710,
         "Unable to rip and enhance CD.\nPlease make sure you have an audio CD in your "
         "drive."},
        {1711, "Unable to rip and enhance CD.\nThe current CD has already been ripped."},
        {1712,
         "Not enough disk space to complete song enhancement.\nPlease free up space on your disc "
         "drive."},
        {1713, "Unexpected error has occurred.\nThe process will abort now."},
        {1714, "Unable to process song."},
    };
    // Returned by reference, so callers read the one shared table without rebuilding it.
    return table;
}

// The numbers are grouped by dialog. Each template number (5200 Options, 5600 About, 5800 message
// window, 6300 Enhance Entire Library, 6400 Restore, 6500 Delete) holds the title, and the numbers
// after it hold its controls. The same words, such as "OK", recur because each number names a
// separate control.
const Table& dialogTable() {
    // kMediaHostName is a const char*, so it is wrapped in std::string below before being
    // concatenated.
    static const Table table = {
        // Options
        {5200, "iZEL Options"},
        {5201, "Window Always On Top"},
        {5202, "Replace Original Song"},
        {5203, "MP3"},
        {5204, "AAC"},
        {5205, "256 kbps"},
        {5206, "320 kbps"},
        {5207, "OK"},
        {5208, "Cancel"},
        {5209, "Append To Enhanced Song Name"},
        {5212, "Scan library when " + std::string(kMediaHostName) + " is launched."},
        {5213, "Bring up playback dialog after enhancing."},
        {5214, "Backup Original Song"},
        // About
        {5600, "iZEL Help About"},
        {5602, "Website..."},
        {5603, "OK"},
        // Message window
        {5800, "iZEL Message"},
        {5802, "OK"},
        {5803, "OK"},
        {5804, "Cancel"},
        // Enhance Entire Library
        {6300, "iZEL - Enhance Entire Library"},
        {6302, "Replace Original Song"},
        {6303, "Append To Enhanced Song Name"},
        {6306, "OK"},
        {6307, "Cancel"},
        {6308, "Backup Original Song"},
        // Restore and Delete
        {6400, "iZEL Restore Backups"},
        {6402, "OK"},
        {6403, "Cancel"},
        {6500, "iZEL Delete Backups"},
        {6502, "OK"},
        {6503, "Cancel"},
    };
    return table;
}

std::string lookUp(const Table& table, int id) {
    const auto found = table.find(id);
    // find on the const table never inserts. An absent number yields an empty string rather than
    // an error.
    return found == table.end() ? std::string() : found->second;
}

}  // namespace

std::string uiString(int id) {
    return lookUp(stringTable(), id);
}

std::string dialogText(int id) {
    return lookUp(dialogTable(), id);
}

// These two texts do not depend on the host name, so they are returned directly instead of being
// numbered entries.
std::string enhanceLibraryIntroText() {
    return "You are about to enhance all the non-enhanced songs from your library.\n\nClick OK to "
           "Continue.";
}

std::string enhanceLibraryDurationText() {
    return "Enhancing a large number of songs may take up to several hours.  You may partially "
           "complete this command by hitting the Stop button at any time and then resume the "
           "enhancement to completion later.";
}
