#pragma once

// The three kinds of skin definition file, read into plain descriptions that
// the loader then applies to a SkinObject.
//
// Every file is read line by line: a line holds at most 511 characters (the
// rest of a longer line is dropped); lines that are empty or begin with a
// carriage return or line feed are skipped; trailing carriage returns, line
// feeds and blanks are removed. Each item is one such line. A number is read
// in decimal from the start of its line and anything after it is a remark.
// A line of blanks only is an item without a number. The first three lines
// are a header whose third line must begin with "Version 1".
//
// Reading rules of the items:
//   - a position (two lines) or rectangle (four lines, left, top, right,
//     bottom) with a negative number or a line without a number is ignored;
//   - a font size below 0 or without a number is ignored;
//   - absurd sizes (below) refuse the file;
//   - a colour line holds three numbers "a,b,c", each 0..255, or the file is
//     refused;
//   - the optional outline: a point count (end of file instead: no outline;
//     negative or no number: no outline; above 5000: 5000), then one "x,y"
//     line per point;
//   - a missing line (end of file) where an item is required refuses the file.

#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Absurd sizes refuse the file: a font size above kSkinMaxFontSize, or a
// position, rectangle, edge width or outline point with a number beyond
// kSkinMaxCoordinate either way (no window is that large; such numbers
// would only overflow the arithmetic of the window's geometry).
inline constexpr int kSkinMaxFontSize = 1024;
inline constexpr int kSkinMaxCoordinate = 16384;

using SkinPosition = std::optional<QPoint>;
using SkinRect = std::optional<QRect>;  // inclusive: QRect(QPoint(l, t), QPoint(r, b))
using SkinFontSize = std::optional<int>;

struct MainSkinDefinition {
    int edgeWidth = -1;  // -1: none given
    SkinPosition progressFrames, processingFrames;
    SkinPosition allButtons, selectedButtons, cdButtons, stopButtons;
    SkinPosition hoverMenu, hoverMinimize, hoverClose, hoverLogo;
    // Regions in the order of the file: 1503, 1504, 1505, 1506, 1502, 1507,
    // 1508, 1509, 1510.
    std::vector<std::pair<int, SkinRect>> regions;
    SkinRect percentRect;
    QColor percentText, percentBackground;
    SkinRect status1Rect, status2Rect;
    SkinFontSize statusFontSize;
    QColor statusColour;  // the file's second and third numbers exchanged
    SkinRect line3Rect;
    SkinFontSize line3FontSize;
    QColor line3Colour;  // exchanged as the status colour
    SkinRect listRect;
    QColor listText, listBackground;
    QPolygon outline;
};

struct PlaybackSkinDefinition {
    bool doubleSet = true;
    int edgeWidth = -1;
    SkinPosition enhancedIcon, originalIcon;  // double only
    SkinPosition stop;
    SkinRect sliderTrack;
    SkinPosition hoverClose, hoverCompare;  // compare: double only
    SkinPosition hoverPlayStop;
    SkinPosition hoverEnhancedName, hoverOriginalName;  // double only
    // 3300, 3301, 3302, and in the double set 3303, 3304, 3305.
    std::vector<std::pair<int, SkinRect>> regions;
    SkinRect enhancedLabelRect;                     // text 3400, double only
    SkinRect enhancedTitleRect;                     // text 3401
    SkinRect originalLabelRect, originalTitleRect;  // texts 3500, 3501, double only
    SkinFontSize fontSize;
    QColor selectedColour;
    QColor otherColour;  // double only
    QPolygon outline;
};

struct InitSkinDefinition {
    int edgeWidth = -1;
    SkinRect dragRect;
    QPolygon outline;
};

// The item lines of a definition file, header included, after the reading
// rules above.
class SkinDefinitionLines {
  public:
    explicit SkinDefinitionLines(const std::string& content);
    // False when the file cannot be read.
    static bool fromFile(const QString& path, std::optional<SkinDefinitionLines>& lines);

    bool next(std::string& line);
    bool atEnd() const { return next_ >= lines_.size(); }

  private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// Whether the file exists and its third line begins with "Version 1".
bool skinDefinitionVersionOk(const QString& path);

// Each answers true with the description, false when the file is refused.
bool readMainSkinDefinition(SkinDefinitionLines& lines, MainSkinDefinition& out);
bool readPlaybackSkinDefinition(SkinDefinitionLines& lines, bool doubleSet,
                                PlaybackSkinDefinition& out);
bool readInitSkinDefinition(SkinDefinitionLines& lines, InitSkinDefinition& out);
