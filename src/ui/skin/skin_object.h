#pragma once

// The skin of one borderless window: bitmaps and texts at fixed places,
// clickable regions, a few numeric values, an optional volume slider and the
// window's outline. The skin draws itself into an off-screen frame; the
// window's paint handler copies that frame in one step, and a change to one
// element redraws only the area under it and tells the window which area to
// copy again.
//
// Every operation that names an id answers OKAY or NOT_OKAY (from
// platform/status.h); an id that was never registered is NOT_OKAY.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

enum SkinElementKind : int { SKIN_BITMAP = 1, SKIN_TEXT = 2 };

// Texts longer than this are cut.
inline constexpr int kSkinTextMaxChars = 511;
// An outline keeps at most this many points.
inline constexpr int kSkinOutlineMaxPoints = 5000;

struct SkinElement {
    int id = 0;
    int kind = SKIN_BITMAP;
    bool visible = false;
    bool positioned = false;
    QPoint position;
    // Bitmap elements: the picture; its size is the element's size.
    QImage bitmap;
    // The same picture at two pixels per point, drawn instead of `bitmap` on
    // a finer screen; may be null.
    QImage sharpBitmap;
    // Text elements: drawn from the top-left of `textRect`, clipped to it
    // (right and bottom exclusive, as a window rectangle).
    QString text;
    QRect textRect;
    QColor colour = Qt::black;
    int fontSize = 0;  // 0 until set

    // The area the element covers when drawn (empty when it has nothing to
    // draw: unpositioned, or a bitmap not loaded).
    QRect area() const;
};

struct SkinRegion {
    int id = 0;
    bool defined = false;
    // Left, top, right, bottom, all inclusive (QRect's own right()/bottom()).
    QRect rect;
};

struct SkinValue {
    int id = 0;
    int value = 0;
};

struct SkinSlider {
    int id = 0;
    bool defined = false;  // the track rectangle was given
    bool visible = true;
    QRect track;  // inclusive, as a region
    QImage thumb;
    QImage sharpThumb;      // at two pixels per point; may be null
    double position = 0.0;  // 0..1
};

// The pixels per point of what `painter` really paints on: a widget's
// painting goes to the window's backing store or, through QWidget::render,
// to the caller's picture, each with its own ratio.
qreal paintedPixelRatio(const QPainter& painter);

class SkinObject {
  public:
    SkinObject() = default;
    SkinObject(const SkinObject&) = delete;
    SkinObject& operator=(const SkinObject&) = delete;

    // --- Registration (ids are unique across elements, regions and values).
    int addElement(int id, int kind);
    int addRegion(int id);
    int addValue(int id);
    int addSlider(int id);  // at most one slider

    // --- Set by the loader.
    int setElementBitmap(int id, const QImage& bitmap);
    // The picture at two pixels per point: twice the bitmap's width and
    // height (NOT_OKAY otherwise, or before the bitmap).
    int setElementSharpBitmap(int id, const QImage& sharp);
    int setElementTextRect(int id, const QRect& rect);
    int setElementFontSize(int id, int size);
    int setElementColour(int id, const QColor& colour);
    int setRegionRect(int id, const QRect& inclusiveRect);
    int setValue(int id, int value);
    int setSliderTrack(const QRect& inclusiveTrack);
    int setSliderThumb(const QImage& thumb);
    int setSliderSharpThumb(const QImage& sharp);  // twice the thumb's size
    // An empty polygon means no outline; more than the cap keeps the first ones.
    void setOutline(const QPolygon& points);
    // The four edge strips (top, bottom, left, right, registered ids given)
    // from the edge width and the background's size W x H: (0, 0, W, w),
    // (0, H - w, W, H), (0, 0, w, H), (W - w, 0, W, H). A negative width
    // leaves them undefined.
    int defineEdgeStrips(const int (&ids)[4], int edgeWidth, QSize background);

    // --- Read.
    const SkinElement* element(int id) const;
    const SkinRegion* region(int id) const;
    int value(int id, int& value) const;
    // Three values in a row as red, green, blue (ids first..first + 2).
    int valueColour(int firstId, QColor& colour) const;
    const SkinSlider* slider() const;
    const QPolygon& outline() const { return outline_; }
    const std::vector<SkinElement>& elements() const { return elements_; }
    const std::vector<SkinRegion>& regions() const { return regions_; }

    // The window size: the size of the first registered element's bitmap (the
    // background).
    QSize size() const;
    // The window's shape for QWidget::setMask: the polygon through the
    // outline's points with a winding fill, or the whole window when there is
    // no outline.
    QRegion windowShape() const;

    // --- Changes made while the window shows. Each one that changes what is
    // drawn redraws the element's area in the frame at once and reports it
    // to the redraw handler.
    int setElementVisible(int id, bool visible);
    int setElementText(int id, const QString& text);  // redraws only on a change
    int setElementPosition(int id, QPoint position);
    // Makes `elementId` visible exactly while `point` lies in `regionId`.
    int hover(QPoint point, int elementId, int regionId);

    // The first defined region, in registration order, that holds the point
    // (bounds inclusive), or -1.
    int hitTest(QPoint point) const;

    // --- Slider.
    int setSliderPosition(double position);  // clamped to 0..1
    int setSliderVisible(bool visible);
    // The position a pointer at x stands for: 0 left of the thumb's first
    // centre, 1 right of its last, linear between. NOT_OKAY without a slider.
    int sliderPositionAt(int x, double& position) const;
    // Where the thumb's top-left corner is drawn.
    QPoint sliderThumbOrigin() const;

    // --- Drawing.
    // Draws every visible, positioned element in registration order, then the
    // slider when it is visible.
    void paint(QPainter& painter) const;
    // The composed frame, made at the first call and kept current by the
    // changes above; a paint handler copies it in one step. On a screen of
    // more than one pixel per point the frame holds that many (the texts are
    // then drawn sharp, the bitmaps from their sharp pictures when they have
    // them, else scaled smoothly); it is made again when the ratio changes.
    const QImage& frame(qreal devicePixelRatio = 1.0);
    // Called with the window area a change redrew; the window then repaints
    // that area from frame().
    void setRedrawHandler(std::function<void(const QRect&)> handler);

  private:
    SkinElement* findElement(int id);
    SkinRegion* findRegion(int id);
    SkinValue* findValue(int id);
    bool idTaken(int id) const;
    void paintElement(QPainter& painter, const SkinElement& element) const;
    void paintSlider(QPainter& painter) const;
    QRect sliderArea() const;
    void redrawArea(const QRect& area);

    std::vector<SkinElement> elements_;
    std::vector<SkinRegion> regions_;
    std::vector<SkinValue> values_;
    std::optional<SkinSlider> slider_;
    QPolygon outline_;
    QImage frame_;
    std::function<void(const QRect&)> redrawHandler_;
};
