#pragma once

// The default skin's pictures and definition files, painted from the layout
// table (skin_art_layout.h) and written as BMP files.

#include <QImage>
#include <QString>

#include "ui/skin/art/skin_art_layout.h"

// What each part of the main window shows in one painting of it.
struct MainArtState {
    enum class Button { Idle, Ready, Hover, On, Greyed };
    Button selected = Button::Idle;  // Idle: no songs selected
    Button all = Button::Idle;
    Button cd = Button::Idle;
    Button stop = Button::Idle;  // Idle: not available; Ready: available
    bool menuHover = false, minimizeHover = false, closeHover = false, logoHover = false;
    int progressFrame = 0;    // 0: empty track, 1..20
    int processingFrame = 0;  // 0: at rest, 1..16
};

// Painted at `scale` pixels per point (the picture's device pixel ratio).
QImage paintMainWindow(const MainArtLayout& layout, const MainArtState& state, int scale = 1);

// Each writes the bitmaps and "skin_definition.txt" into `folder` (made when
// missing); false with the reason in `error`.
bool writeMainSkinArt(const QString& folder, QString& error);
bool writePlaybackSkinArt(const QString& folder, const PlaybackArtLayout& layout, QString& error);
bool writeInitSkinArt(const QString& folder, QString& error);

// Saves `image` (or the part `crop` of it) as a 24-bit BMP.
bool saveBitmap(const QImage& image, const QString& path, QString& error);

// The pixel ratio of the sharp pictures written beside the others
// ("name@2x.bmp"), for screens of more than one pixel per point.
inline constexpr int kSharpScale = 2;
// The sharp picture's file name for `file` ("a.bmp" -> "a@2x.bmp").
QString sharpFileName(const QString& file);
// The part `area` (in points) of a picture painted at `scale`.
QImage cutAt(const QImage& picture, const QRect& area, int scale);
