#pragma once

// Where everything sits in the default skin's three windows. The art is
// painted from these rectangles and the definition files are written from
// them, so a button's picture and its clickable region cannot drift apart.
//
// Every QRect here is (x, y, width, height). A button's picture is its
// rectangle grown by kArtGlow on each side (room for its glow); its region is
// the rectangle itself.

#include <QColor>
#include <QRect>
#include <QSize>

inline constexpr int kArtGlow = 4;

struct MainArtLayout {
    QSize size{380, 380};
    int edge = 4;
    int cornerRadius = 14;
    QRect titleBar{0, 0, 380, 40};
    QRect logo{12, 6, 92, 28};
    QRect menu{264, 8, 32, 24};
    QRect minimize{300, 8, 32, 24};
    QRect close{336, 8, 32, 24};
    QRect display{16, 46, 348, 100};
    QRect status1{32, 58, 270, 18};
    QRect status2{32, 78, 270, 18};
    QRect line3{32, 98, 270, 14};
    int statusFontSize = 13;
    int line3FontSize = 11;
    QRect processing{312, 58, 40, 36};
    QRect progress{32, 120, 256, 14};
    QRect percent{296, 116, 56, 22};
    QRect selectedButton{16, 158, 348, 48};
    QRect allButton{16, 216, 128, 44};
    QRect cdButton{152, 216, 132, 44};
    QRect stopButton{292, 216, 72, 44};
    QRect list{16, 274, 348, 90};
};

struct PlaybackArtLayout {
    bool doubleSet = true;
    QSize size{340, 176};
    int edge = 4;
    int cornerRadius = 12;
    QRect titleBar{0, 0, 340, 32};
    QRect close{306, 6, 26, 20};
    QRect panel{12, 36, 316, 76};
    // One row per version: the selection icon, the row's hover picture (right
    // of the icon, so the icon stays), its clickable region, label and title.
    QRect enhancedRow{16, 40, 308, 32};
    QRect originalRow{16, 76, 308, 32};
    QSize icon{16, 16};
    int labelWidth = 84;
    int fontSize = 12;
    QRect playStop{14, 122, 44, 44};
    QRect compare{70, 128, 96, 32};
    QRect speaker{178, 136, 16, 16};
    QRect sliderTrack{198, 137, 126, 14};
    QSize thumb{14, 14};
};

inline PlaybackArtLayout singlePlaybackLayout() {
    PlaybackArtLayout l;
    l.doubleSet = false;
    l.size = QSize(340, 136);
    l.panel = QRect(12, 36, 316, 40);
    l.enhancedRow = QRect(16, 40, 308, 32);
    l.playStop = QRect(14, 84, 44, 44);
    l.speaker = QRect(178, 98, 16, 16);
    l.sliderTrack = QRect(198, 99, 126, 14);
    return l;
}

struct InitArtLayout {
    QSize size{340, 150};
    int edge = 4;
    int cornerRadius = 14;
};

// Colours the definitions hand to the window (texts, list, percentage).
namespace artcolour {
inline constexpr QColor kText{232, 237, 245};
inline constexpr QColor kTextDim{138, 148, 166};
inline constexpr QColor kAccent{56, 200, 255};
inline constexpr QColor kDisplay{13, 16, 22};
inline constexpr QColor kListText{214, 221, 232};
inline constexpr QColor kListBackground{19, 22, 29};
}  // namespace artcolour
