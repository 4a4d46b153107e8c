/*
 * Writes a small main skin and an initializing skin into a data folder so window tests run against
 * known pictures and places. writeDataFolder puts each skin in its own folder; each writer saves
 * flat-coloured BMP files with bitmap and then a plain-text definition that places them. The Box
 * constants serve twice: writeMain writes them into the main definition, and tests click their
 * centres, so the two always agree.
 */
#pragma once

// A small main skin and initializing skin for the window tests, written into
// a data folder: flat-coloured bitmaps at known places, so that a test can
// click a button's region and read which pictures are shown.

#include <QColor>
#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

namespace testskin {

// Window size and the places the tests click.
inline constexpr int kWidth = 400;
inline constexpr int kHeight = 300;
// Corners are inclusive and the centre uses integer division: kSelected gives centreX (110 + 189)
// / 2 = 149 and centreY (230 + 259) / 2 = 244.
struct Box {
    int left, top, right, bottom;  // inclusive
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};
inline constexpr Box kAll{20, 230, 99, 259};
inline constexpr Box kSelected{110, 230, 189, 259};
inline constexpr Box kCd{200, 230, 279, 259};
inline constexpr Box kStop{290, 230, 369, 259};
inline constexpr Box kMenu{340, 6, 351, 17};
inline constexpr Box kDrag{70, 4, 330, 30};
inline constexpr Box kMinimize{356, 6, 367, 17};
inline constexpr Box kClose{372, 6, 383, 17};
inline constexpr Box kLogo{6, 6, 65, 25};

// Fills the whole 32-bit image with one colour, so any pixel tells which picture is shown.
inline void bitmap(const std::filesystem::path& path, int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path.string()), "BMP");
}

// Writes left, top, right and bottom, one number per line, each ending in a newline.
inline std::string box(const Box& b) {
    return std::to_string(b.left) + "\n" + std::to_string(b.top) + "\n" + std::to_string(b.right) +
           "\n" + std::to_string(b.bottom) + "\n";
}

inline void writeMain(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    bitmap(folder / "master.bmp", kWidth, kHeight, QColor(30, 30, 40));
    const char* const buttons[] = {"process_all_on",        "process_all_greyed",
                                   "process_selected_on",   "process_selected_ready",
                                   "process_cd_on",         "process_cd_greyed",
                                   "stop_active",           "process_selected_off_hover",
                                   "process_all_off_hover", "process_cd_off_hover",
                                   "stop_active_hover"};
    // Each button gets its own red component, 60, 75 and so on up to 210 for the eleven names, so
    // no two button pictures share a colour.
    int shade = 60;
    for (const char* name : buttons) {
        bitmap(folder / (std::string(name) + ".bmp"), 80, 30, QColor(shade, 120, 200));
        shade += 15;
    }
    // Progress frames range in green from 10 to 200 and processing frames in red from 10 to 160.
    for (int n = 1; n <= 20; ++n)
        bitmap(folder / ("progress_" + std::to_string(n) + ".bmp"), 100, 10, QColor(0, 10 * n, 0));
    for (int n = 1; n <= 16; ++n)
        bitmap(folder / ("processing_" + std::to_string(n) + ".bmp"), 20, 20, QColor(10 * n, 0, 0));
    for (const char* name : {"hover_menu", "hover_minimize", "hover_close"})
        bitmap(folder / (std::string(name) + ".bmp"), 12, 12, QColor(250, 250, 250));
    bitmap(folder / "hover_logo.bmp", 60, 20, QColor(250, 200, 0));

    // The definition has no keys, only values in a fixed order, so inserting or moving a line
    // shifts every value after it.
    std::string d = "iZEL test skin\nmain window\nVersion 1.0\n";
    d += "4\n";                                      // edge width
    d += "20\n200\n300\n20\n";                       // progress and processing frames
    // These top-left corners equal the left and top of kAll, kSelected, kCd and kStop; the frame
    // hovers below match kMenu, kMinimize, kClose and kLogo.
    d += "20\n230\n110\n230\n200\n230\n290\n230\n";  // button pictures
    d += "340\n6\n356\n6\n372\n6\n6\n6\n";           // frame hovers
    for (const Box& b : {kAll, kSelected, kCd, kStop, kMenu, kDrag, kMinimize, kClose, kLogo})
        d += box(b);
    d += box({130, 195, 180, 215}) + "0,0,0\n255,255,255\n";  // percentage
    d += box({20, 40, 380, 60}) + box({20, 62, 380, 82}) + "14\n240,240,240\n";
    d += box({20, 84, 380, 100}) + "12\n200,200,200\n";
    d += box({20, 105, 380, 190}) + "0,0,0\n204,204,204\n";
    std::ofstream(folder / "skin_definition.txt") << d;
}

inline void writeInit(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    bitmap(folder / "init_main.bmp", 200, 100, QColor(20, 60, 120));
    // The corners 0, 0, 199 and 99 cover the 200 by 100 init_main.bmp inclusively.
    std::ofstream(folder / "skin_definition.txt")
        << "iZEL test skin\ninitializing window\nVersion 1\n4\n0\n0\n199\n99\n";
}

// The data folder's Skins/default_iZEL/main and Init.
inline void writeDataFolder(const std::filesystem::path& share) {
    writeMain(share / "Skins" / "default_iZEL" / "main");
    writeInit(share / "Init");
}

}  // namespace testskin
