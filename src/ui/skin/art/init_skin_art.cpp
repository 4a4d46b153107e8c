// The initializing window of the default skin: the picture shown while the
// engine starts.

#include <QDir>
#include <QLinearGradient>
#include <QRadialGradient>

#include "ui/skin/art/art_style.h"
#include "ui/skin/art/definition_writer.h"
#include "ui/skin/art/skin_art.h"

namespace {

// Paints the whole initializing window at one pixel per point. Each layer covers the one before
// it: body, glow, badge and word mark, caption, then the status strip with its sweep.
QImage paintInit(const InitArtLayout& l) {
    QImage image(l.size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    art::paintBody(p, l.size, l.cornerRadius);

    // A cool glow behind the mark.
    QRadialGradient glow(QPointF(70, 62), 120);
    glow.setColorAt(0, QColor(56, 200, 255, 46));
    glow.setColorAt(1, QColor(56, 200, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // Filling a rounded path inset by two pixels, rather than a plain rectangle, keeps the glow
    // inside the window's rounded corners.
    p.drawPath(
        art::rounded(QRectF(2, 2, l.size.width() - 4, l.size.height() - 4), l.cornerRadius - 2));

    art::badge(p, QRectF(28, 36, 48, 48), true);
    art::wordMark(p, QPointF(92, 76), 38, Qt::white, artcolour::kAccent);
    art::paintLabel(p, QRectF(94, 84, 230, 16), "AUDIO ENHANCEMENT",
                    art::font(10, QFont::Bold, 2.2), artcolour::kTextDim,
                    Qt::AlignLeft | Qt::AlignVCenter);

    // The status strip along the bottom: words and a light sweep.
    art::paintSeparator(p, 16, l.size.width() - 16, 108);
    art::paintLabel(p, QRectF(24, 114, 200, 22), "Starting up\u2026", art::font(12),
                    artcolour::kText, Qt::AlignLeft | Qt::AlignVCenter);
    art::paintLabel(p, QRectF(l.size.width() - 124, 114, 100, 22), "Version 1.131", art::font(10),
                    artcolour::kTextDim, Qt::AlignRight | Qt::AlignVCenter);
    const QRectF sweep(24, 137, l.size.width() - 48, 3);
    p.setBrush(art::colour::kTrack);
    // The plain track goes down first and the gradient is drawn over it. The light fades in up to
    // 0.55, peaks at 0.75 and drops to transparent at 0.76, so the sweep shows a bright head with
    // a fading tail, and the track shows beyond the head.
    p.drawRoundedRect(sweep, 1.5, 1.5);
    QLinearGradient light(sweep.topLeft(), sweep.topRight());
    light.setColorAt(0, QColor(56, 200, 255, 0));
    light.setColorAt(0.55, QColor(56, 200, 255, 230));
    light.setColorAt(0.75, QColor(160, 236, 255, 255));
    light.setColorAt(0.76, QColor(56, 200, 255, 0));
    p.setBrush(light);
    p.drawRoundedRect(sweep, 1.5, 1.5);
    return image;
}

}  // namespace

// Makes the folder if needed, saves init_main.bmp, then writes skin_definition.txt with the edge
// width, a drag region and the window outline. It stops at the first failure with error set, so
// the bitmap can exist without a definition file.
bool writeInitSkinArt(const QString& folder, QString& error) {
    const InitArtLayout layout;
    if (!QDir().mkpath(folder)) {
        error = "cannot make " + folder;
        return false;
    }
    const QDir dir(folder);
    if (!saveBitmap(paintInit(layout), dir.filePath("init_main.bmp"), error))
        return false;
    DefinitionWriter definition("iZEL initializing window");
    definition.number(layout.edge, "edge width");
    // A rectangle built from (0, 0) and the window size makes region() write width - 1 and height
    // - 1 as right and bottom, so the drag area covers every pixel.
    definition.region(QRect(QPoint(0, 0), layout.size), "region drag area: all of it");
    definition.outline(art::roundedOutline(layout.size, layout.cornerRadius));
    return definition.save(dir.filePath("skin_definition.txt"), error);
}
