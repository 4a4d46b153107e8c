/*
 * Builds small skin folders for the skin tests. DefinitionText keeps a definition file as an
 * ordered list of named lines, so a case can replace one line by name, cut the file short at a
 * line or append an outline before rendering it with text(). Only the lines reach the file, in
 * list order, and the names serve the tests alone. mainDefinition, playbackDefinition and
 * initDefinition each start from addHeader and produce a valid definition. writeMainSkin,
 * writePlaybackSkin and writeInitSkin write such a text next to solid-colour BMP files, into
 * skins/name/main, skins/name/playback/double or single, or the init folder.
 */
#pragma once

// Small skin folders written by the tests: a definition built item by item
// (so a case can change one item), and plain bitmaps of a given size.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

#include "ui/skin/skin_ids.h"

namespace skintest {

// The lines of a definition file, each under a name a case can change.
class DefinitionText {
  public:
    // Names are not checked for duplicates; set and cutFrom act on the first line with a given
    // name.
    void add(const std::string& name, const std::string& line) { items_.emplace_back(name, line); }
    // A position becomes two lines, name.x and then name.y.
    void addPosition(const std::string& name, int x, int y) {
        add(name + ".x", std::to_string(x));
        add(name + ".y", std::to_string(y));
    }
    // A rectangle becomes four lines, in the order left, top, right, bottom.
    void addRect(const std::string& name, int l, int t, int r, int b) {
        add(name + ".left", std::to_string(l));
        add(name + ".top", std::to_string(t));
        add(name + ".right", std::to_string(r));
        add(name + ".bottom", std::to_string(b));
    }
    // Writes the count as given, then point i as "x,y" with x = i % 50 and y = i / 50, so point
    // 120 is "20,2". A zero or negative count writes no point lines.
    void addOutline(int points) {
        add("outline.count", std::to_string(points));
        for (int i = 0; i < points; ++i)
            add("outline." + std::to_string(i),
                std::to_string(i % 50) + "," + std::to_string(i / 50));
    }
    // Replaces the line of `name`; false when there is none.
    bool set(const std::string& name, const std::string& line) {
        // Only the line changes, and the name stays, so later set or cutFrom calls still find it.
        for (auto& item : items_) {
            if (item.first == name) {
                item.second = line;
                return true;
            }
        }
        return false;
    }
    // Drops every line from `name` on (a file cut short).
    void cutFrom(const std::string& name) {
        // resize(i) drops the named line as well as all after it; an unknown name leaves the list
        // unchanged.
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].first == name) {
                items_.resize(i);
                return;
            }
        }
    }
    // Gives cases direct access to every name and line, for edits applied to all lines at once.
    std::vector<std::pair<std::string, std::string>>& items() { return items_; }

    // The whole file: `separator` after every line.
    std::string text(const std::string& separator = "\n") const {
        // The separator follows the last line too, so a file always ends with one.
        std::string out;
        for (const auto& item : items_)
            out += item.second + separator;
        return out;
    }

  private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// Three header lines start every definition; the reader rules test the third one, "Version 1.0".
inline void addHeader(DefinitionText& d) {
    d.add("header.1", "iZEL skin definition");
    d.add("header.2", "test skin");
    d.add("header.3", "Version 1.0");
}

// A main definition whose every number differs, for a 200 x 100 background.
inline DefinitionText mainDefinition() {
    DefinitionText d;
    addHeader(d);
    // This is the edge width line.
    d.add("edge", "4");
    d.addPosition("progress", 10, 80);
    d.addPosition("processing", 150, 80);
    d.addPosition("all", 10, 40);
    d.addPosition("selected", 60, 40);
    d.addPosition("cd", 110, 40);
    d.addPosition("stop", 160, 40);
    d.addPosition("hoverMenu", 5, 5);
    d.addPosition("hoverMinimize", 160, 5);
    d.addPosition("hoverClose", 180, 5);
    d.addPosition("hoverLogo", 60, 5);
    // Region lines are named "r" plus the region id, written in the order 1503 to 1506, then 1502,
    // then 1507 to 1510, which the reader test checks by index.
    d.addRect("r1503", 10, 40, 49, 59);
    d.addRect("r1504", 60, 40, 99, 59);
    d.addRect("r1505", 110, 40, 149, 59);
    d.addRect("r1506", 160, 40, 189, 59);
    d.addRect("r1502", 5, 5, 20, 20);
    d.addRect("r1507", 0, 0, 199, 30);
    d.addRect("r1508", 160, 5, 175, 20);
    d.addRect("r1509", 180, 5, 195, 20);
    d.addRect("r1510", 60, 5, 120, 20);
    // The percentage rectangle is followed by its text and background colours.
    d.addRect("percent", 120, 80, 145, 95);
    d.add("percent.text", "1,2,3");
    d.add("percent.background", "4,5,6");
    d.addRect("status1", 10, 62, 190, 70);
    d.addRect("status2", 10, 71, 190, 79);
    d.add("status.font", "9");
    // The status colour is written as 10,20,30, which the reader gives back as red 10, green 30,
    // blue 20.
    d.add("status.colour", "10,20,30");
    d.addRect("line3", 10, 90, 100, 99);
    d.add("line3.font", "8");
    d.add("line3.colour", "40,50,60");
    d.addRect("list", 0, 100, 199, 150);
    d.add("list.text", "7,8,9");
    d.add("list.background", "11,12,13");
    return d;
}

// Lines of the double set only are placed between the shared ones rather than at the end, so a
// single file read as a double one falls out of step.
inline DefinitionText playbackDefinition(bool doubleSet) {
    DefinitionText d;
    addHeader(d);
    d.add("edge", "3");
    if (doubleSet) {
        d.addPosition("iconEnhanced", 5, 20);
        d.addPosition("iconOriginal", 5, 40);
    }
    d.addPosition("stop", 100, 60);
    d.addRect("slider", 20, 80, 119, 89);
    d.addPosition("hoverClose", 130, 2);
    if (doubleSet)
        d.addPosition("hoverCompare", 60, 60);
    d.addPosition("hoverPlay", 100, 60);
    if (doubleSet) {
        d.addPosition("hoverEnhanced", 20, 20);
        d.addPosition("hoverOriginal", 20, 40);
    }
    // Regions 3300 to 3302 are shared; 3303 to 3305 and the t3400, t3500 and t3501 text rectangles
    // belong to the double set only.
    d.addRect("r3300", 130, 2, 145, 17);
    d.addRect("r3301", 0, 0, 149, 15);
    d.addRect("r3302", 100, 60, 119, 75);
    if (doubleSet) {
        d.addRect("r3303", 60, 60, 79, 75);
        d.addRect("r3304", 20, 20, 140, 35);
        d.addRect("r3305", 20, 40, 140, 55);
        d.addRect("t3400", 20, 20, 60, 30);
    }
    d.addRect("t3401", 62, 20, 140, 30);
    if (doubleSet) {
        d.addRect("t3500", 20, 40, 60, 50);
        d.addRect("t3501", 62, 40, 140, 50);
    }
    // The font size, then one colour per set: both sets write the selected colour, and the double
    // set adds the other colour.
    d.add("font", "10");
    d.add("colour.selected", "10,20,30");
    if (doubleSet)
        d.add("colour.other", "40,50,60");
    return d;
}

// Header, edge 2 and the drag rectangle; a test can append an outline after them.
inline DefinitionText initDefinition() {
    DefinitionText d;
    addHeader(d);
    d.add("edge", "2");
    d.addRect("drag", 0, 0, 99, 49);
    return d;
}

// Creates the parent folders first, then returns true only when the file opened and every byte was
// written. WriteOnly replaces any earlier content.
inline bool writeFile(const QString& path, const std::string& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content.data(), static_cast<qint64>(content.size())) ==
           static_cast<qint64>(content.size());
}

// A solid 32-bit RGB image of one colour, saved as BMP; returns whether the save succeeded.
inline bool writeBitmap(const QString& path, QSize size, QColor colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "BMP");
}

// The file names of a main skin's bitmaps.
inline std::vector<QString> mainBitmapFiles() {
    // master.bmp comes first, then the fixed button and hover pictures, then progress_1 to
    // progress_N and processing_1 to processing_N, with N taken from kMainProgressFrames and
    // kMainProcessingFrames.
    std::vector<QString> files = {"master.bmp",
                                  "process_all_on.bmp",
                                  "process_all_greyed.bmp",
                                  "process_selected_on.bmp",
                                  "process_selected_ready.bmp",
                                  "process_cd_on.bmp",
                                  "process_cd_greyed.bmp",
                                  "stop_active.bmp",
                                  "process_selected_off_hover.bmp",
                                  "process_all_off_hover.bmp",
                                  "process_cd_off_hover.bmp",
                                  "stop_active_hover.bmp",
                                  "hover_menu.bmp",
                                  "hover_minimize.bmp",
                                  "hover_close.bmp",
                                  "hover_logo.bmp"};
    for (int n = 1; n <= kMainProgressFrames; ++n)
        files.push_back(QString("progress_%1.bmp").arg(n));
    for (int n = 1; n <= kMainProcessingFrames; ++n)
        files.push_back(QString("processing_%1.bmp").arg(n));
    return files;
}

inline std::vector<QString> playbackBitmapFiles(bool doubleSet) {
    // The double set adds four more pictures.
    std::vector<QString> files = {"master.bmp",     "stop.bmp",       "hover_close.bmp",
                                  "hover_play.bmp", "hover_stop.bmp", "volume.bmp"};
    if (doubleSet) {
        for (const char* f : {"selected_icon.bmp", "hover_compare.bmp",
                              "hover_songname_enhanced.bmp", "hover_songname_original.bmp"})
            files.push_back(f);
    }
    return files;
}

// Writes a main skin `name` under `skins`: a 200 x 100 grey background,
// 20 x 10 buttons, each file in a colour of its own.
inline bool writeMainSkin(const QString& skins, const QString& name,
                          const DefinitionText& definition = mainDefinition()) {
    // The folder is skins/name/main.
    const QDir folder(skins + "/" + name + "/main");
    int shade = 10;
    for (const QString& file : mainBitmapFiles()) {
        // The background is 200 x 100 and every other picture 20 x 10.
        const QSize size = file == "master.bmp" ? QSize(200, 100) : QSize(20, 10);
        // The background is grey, every other picture (shade, 0, 255 - shade).
        const QColor colour =
            file == "master.bmp" ? QColor(128, 128, 128) : QColor(shade, 0, 255 - shade);
        // The background also uses up a step, so the first button is (14, 0, 241), the next (18,
        // 0, 237), and no two pictures share a colour.
        shade += 4;
        // Stops at the first failed write and leaves the files already written.
        if (!writeBitmap(folder.filePath(file), size, colour))
            return false;
    }
    // The definition is written last, only once every bitmap is in place.
    return writeFile(folder.filePath("skin_definition.txt"), definition.text());
}

inline bool writePlaybackSkin(const QString& skins, const QString& name, bool doubleSet,
                              const DefinitionText& definition) {
    // The folder is skins/name/playback/double or playback/single.
    const QDir folder(skins + "/" + name + "/playback/" + (doubleSet ? "double" : "single"));
    for (const QString& file : playbackBitmapFiles(doubleSet)) {
        // A 150 x 100 background and 10 x 10 pictures, all one grey.
        const QSize size = file == "master.bmp" ? QSize(150, 100) : QSize(10, 10);
        if (!writeBitmap(folder.filePath(file), size, QColor(90, 90, 90)))
            return false;
    }
    return writeFile(folder.filePath("skin_definition.txt"), definition.text());
}

inline bool writeInitSkin(const QString& init, const DefinitionText& definition) {
    // && stops at a failed bitmap, so no definition is written then.
    return writeBitmap(QDir(init).filePath("init_main.bmp"), QSize(100, 50), QColor(30, 30, 30)) &&
           writeFile(QDir(init).filePath("skin_definition.txt"), definition.text());
}

}  // namespace skintest
