#pragma once

// Loading the three skinned windows' skins from the data folder:
//   <skins>/<name>/main/                  main window
//   <skins>/<name>/playback/double|single/ playback window
//   <init>/                               initializing window
// each with a "skin_definition.txt" and its bitmaps.
//
// A load answers OKAY with the new skin, or NOT_OKAY with the text to show
// the user (empty when the load fails silently: no definition file, or one
// of another version). The caller shows the text in a topmost message box
// captioned "iZEL Message" and keeps its current skin on a failure.

#include <QString>

#include <memory>

#include "ui/skin/skin_ids.h"
#include "ui/skin/skin_object.h"

// The name of the skin loaded at start-up, and the one tried after About.
inline constexpr const char* kDefaultSkinName = "default_iZEL";
inline constexpr const char* kTestSkinName = "testskin";

// The definition file in every skin folder.
inline constexpr const char* kSkinDefinitionFile = "skin_definition.txt";

// Failure texts (user-interface strings 1011, 1012, 1031, 1032, 1042, 1043).
inline constexpr const char* kMainSkinBitmapsFailed = "Unable to read main skin bitmaps.";
inline constexpr const char* kMainSkinDefinitionFailed =
    "Unable to read main skin definition file.";
inline constexpr const char* kPlaybackSkinBitmapsFailed = "Unable to read playback skin bitmaps.";
inline constexpr const char* kPlaybackSkinDefinitionFailed =
    "Unable to read playback skin definition file.";
inline constexpr const char* kInitSkinBitmapsFailed = "Unable to read initializing skin bitmaps.";
inline constexpr const char* kInitSkinDefinitionFailed =
    "Unable to read initializing skin definition file.";

// Bitmaps larger than this on either side are refused as unreadable.
inline constexpr int kSkinBitmapMaxSide = 4096;

// The main skin `skinName` from `skinsFolder` (the folder lookup's "Skins").
// On success the skin holds every element, region and value of the main
// window, the edge strips 1550..1553 are defined and the window's size is
// skin->size().
int skinLoadMain(const QString& skinsFolder, const QString& skinName,
                 std::unique_ptr<SkinObject>& skin, QString& message);

// The playback skin of `skinName`, double or single set. A definition failure
// names the file: the text, a colon, a line break, three blanks and the path.
int skinLoadPlayback(const QString& skinsFolder, const QString& skinName, PlaybackSkinMode mode,
                     std::unique_ptr<SkinObject>& skin, QString& message);

// The initializing window's skin from `initFolder` (the folder lookup's "Init").
int skinLoadInit(const QString& initFolder, std::unique_ptr<SkinObject>& skin, QString& message);

// The folder of each skin, as the loaders above use it.
QString skinMainFolder(const QString& skinsFolder, const QString& skinName);
QString skinPlaybackFolder(const QString& skinsFolder, const QString& skinName,
                           PlaybackSkinMode mode);
