/*
 * Keeps a window skin's elements, regions, values and optional single slider in vectors searched
 * by id, and draws them. Registration must come before any setter for that id, and an id already
 * used by any element, region, value or the slider is refused. The loader setters fill in
 * pictures, rectangles and numbers without redrawing. The run-time setters change one item and
 * pass its area to redrawArea, which repaints that part of the cached frame once frame() has made
 * it, then tells the redraw handler which area to copy again.
 */
#include "ui/skin/skin_object.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/status.h"

namespace {

// A text font of `size` pixels whose average character is half as wide as
// it is high, as the skin's texts are designed for; the default font when
// no size was set.
QFont textFont(int size) {
    QFont font;
    // Any size of zero or less keeps the default font.
    if (size <= 0)
        return font;
    font.setPixelSize(size);
    const qreal average = QFontMetricsF(font).averageCharWidth();
    // A zero average would divide by zero, so the stretch is then left unset.
    if (average > 0) {
        // The stretch percentage makes the average character half the pixel size wide: at size 20
        // with an average of 8 pixels the target is 10, so 100 * 10 / 8 = 125; an average of 12
        // gives 83. It is clamped to 50..200.
        const int stretch = static_cast<int>(std::lround(100.0 * (size / 2.0) / average));
        font.setStretch(std::clamp(stretch, 50, 200));
    }
    return font;
}

// The item of `id` in a list of elements, regions or values, or null.
template <typename Items>
auto findById(Items& items, int id) -> decltype(&items.front()) {
    // Linear search that returns the first match; idTaken keeps ids unique, so that is the only
    // match.
    auto it = std::find_if(items.begin(), items.end(), [id](const auto& i) { return i.id == id; });
    // The pointer points into the vector, so any later add call may move the items and leave it
    // dangling.
    return it == items.end() ? nullptr : &*it;
}

}  // namespace

qreal paintedPixelRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    // Uses the paint engine's own device when it has one, else the painter's device; with neither
    // the ratio is taken as 1.
    const QPaintDevice* device = engine != nullptr && engine->paintDevice() != nullptr
                                     ? engine->paintDevice()
                                     : painter.device();
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

QRect SkinElement::area() const {
    // A text element's area is its whole rectangle, even while its text is empty; a bitmap's area
    // is its size placed at its position.
    if (!positioned)
        return {};
    if (kind == SKIN_TEXT)
        return textRect;
    return bitmap.isNull() ? QRect() : QRect(position, bitmap.size());
}

SkinElement* SkinObject::findElement(int id) {
    return findById(elements_, id);
}

SkinRegion* SkinObject::findRegion(int id) {
    return findById(regions_, id);
}

SkinValue* SkinObject::findValue(int id) {
    return findById(values_, id);
}

bool SkinObject::idTaken(int id) const {
    // The slider's id counts too, so no element, region or value may reuse it.
    return findById(elements_, id) || findById(regions_, id) || findById(values_, id) ||
           (slider_ && slider_->id == id);
}

int SkinObject::addElement(int id, int kind) {
    // Only the two known kinds are accepted.
    if (idTaken(id) || (kind != SKIN_BITMAP && kind != SKIN_TEXT))
        return NOT_OKAY;
    SkinElement element;
    element.id = id;
    element.kind = kind;
    elements_.push_back(element);
    return OKAY;
}

int SkinObject::addRegion(int id) {
    if (idTaken(id))
        return NOT_OKAY;
    // A new region stays undefined, and hitTest and hover ignore it, until setRegionRect gives it
    // a rectangle.
    regions_.push_back(SkinRegion{id, false, QRect()});
    return OKAY;
}

int SkinObject::addValue(int id) {
    if (idTaken(id))
        return NOT_OKAY;
    values_.push_back(SkinValue{id, 0});
    return OKAY;
}

int SkinObject::addSlider(int id) {
    // A second slider is refused even when its id is free.
    if (slider_ || idTaken(id))
        return NOT_OKAY;
    slider_.emplace();
    slider_->id = id;
    return OKAY;
}

int SkinObject::setElementBitmap(int id, const QImage& bitmap) {
    SkinElement* element = findElement(id);
    if (!element || element->kind != SKIN_BITMAP)
        return NOT_OKAY;
    element->bitmap = bitmap;
    return OKAY;
}

namespace {

bool twiceAsLarge(const QImage& sharp, const QImage& normal) {
    // Requires exact doubling: a 40 x 20 bitmap needs an 80 x 40 sharp picture. A null normal
    // picture always fails, so the bitmap must be set first.
    return !normal.isNull() && sharp.size() == normal.size() * 2;
}

// The picture to draw for `normal` on the painter's device: the sharp one
// on a screen of more than one pixel per point.
const QImage& pictureFor(const QPainter& painter, const QImage& normal, const QImage& sharp) {
    // Any ratio above 1, 1.5 included, picks the sharp picture; drawImage scales it into the
    // target rectangle given in points.
    return paintedPixelRatio(painter) > 1.0 && !sharp.isNull() ? sharp : normal;
}

}  // namespace

int SkinObject::setElementSharpBitmap(int id, const QImage& sharp) {
    SkinElement* element = findElement(id);
    if (!element || element->kind != SKIN_BITMAP || !twiceAsLarge(sharp, element->bitmap))
        return NOT_OKAY;
    element->sharpBitmap = sharp;
    element->sharpBitmap.setDevicePixelRatio(2.0);
    return OKAY;
}

int SkinObject::setElementTextRect(int id, const QRect& rect) {
    SkinElement* element = findElement(id);
    if (!element || element->kind != SKIN_TEXT)
        return NOT_OKAY;
    element->textRect = rect;
    // Setting the rectangle also places the element, so a text element becomes drawable without
    // setElementPosition.
    element->position = rect.topLeft();
    element->positioned = true;
    return OKAY;
}

int SkinObject::setElementFontSize(int id, int size) {
    SkinElement* element = findElement(id);
    if (!element || element->kind != SKIN_TEXT)
        return NOT_OKAY;
    // No redraw here, unlike the colour; the new size shows at the next repaint of the element's
    // area.
    element->fontSize = size;
    return OKAY;
}

int SkinObject::setElementColour(int id, const QColor& colour) {
    SkinElement* element = findElement(id);
    if (!element || element->kind != SKIN_TEXT)
        return NOT_OKAY;
    // Redraws only when the colour really changes and the element is shown.
    if (element->colour != colour) {
        element->colour = colour;
        if (element->visible)
            redrawArea(element->area());
    }
    return OKAY;
}

int SkinObject::setRegionRect(int id, const QRect& inclusiveRect) {
    SkinRegion* region = findRegion(id);
    if (!region)
        return NOT_OKAY;
    region->rect = inclusiveRect;
    region->defined = true;
    return OKAY;
}

int SkinObject::setValue(int id, int value) {
    SkinValue* item = findValue(id);
    if (!item)
        return NOT_OKAY;
    item->value = value;
    return OKAY;
}

int SkinObject::setSliderTrack(const QRect& inclusiveTrack) {
    if (!slider_)
        return NOT_OKAY;
    slider_->track = inclusiveTrack;
    slider_->defined = true;
    return OKAY;
}

int SkinObject::setSliderThumb(const QImage& thumb) {
    if (!slider_)
        return NOT_OKAY;
    slider_->thumb = thumb;
    return OKAY;
}

int SkinObject::setSliderSharpThumb(const QImage& sharp) {
    if (!slider_ || !twiceAsLarge(sharp, slider_->thumb))
        return NOT_OKAY;
    slider_->sharpThumb = sharp;
    slider_->sharpThumb.setDevicePixelRatio(2.0);
    return OKAY;
}

void SkinObject::setOutline(const QPolygon& points) {
    outline_ = points;
    // Only the first kSkinOutlineMaxPoints points are kept.
    if (outline_.size() > kSkinOutlineMaxPoints)
        outline_.resize(kSkinOutlineMaxPoints);
}

int SkinObject::defineEdgeStrips(const int (&ids)[4], int edgeWidth, QSize background) {
    // Every id is checked first, so an unregistered one fails even when the width is negative.
    for (int id : ids) {
        if (!findRegion(id))
            return NOT_OKAY;
    }
    if (edgeWidth < 0)
        return OKAY;
    const int w = edgeWidth;
    const int width = background.width();
    const int height = background.height();
    // QRect from two points takes both corners as inclusive. For W = 300, H = 200, w = 5 the
    // strips are (0,0)-(300,5), (0,195)-(300,200), (0,0)-(5,200) and (295,0)-(300,200).
    setRegionRect(ids[0], QRect(QPoint(0, 0), QPoint(width, w)));
    setRegionRect(ids[1], QRect(QPoint(0, height - w), QPoint(width, height)));
    setRegionRect(ids[2], QRect(QPoint(0, 0), QPoint(w, height)));
    setRegionRect(ids[3], QRect(QPoint(width - w, 0), QPoint(width, height)));
    return OKAY;
}

const SkinElement* SkinObject::element(int id) const {
    return findById(elements_, id);
}

const SkinRegion* SkinObject::region(int id) const {
    return findById(regions_, id);
}

// On failure the output is left untouched.
int SkinObject::value(int id, int& value) const {
    const SkinValue* item = findById(values_, id);
    if (!item)
        return NOT_OKAY;
    value = item->value;
    return OKAY;
}

int SkinObject::valueColour(int firstId, QColor& colour) const {
    // For firstId 10, ids 10, 11 and 12 give red, green and blue; if any is missing the result is
    // NOT_OKAY and the colour is left as it was.
    int red = 0, green = 0, blue = 0;
    if (value(firstId, red) != OKAY || value(firstId + 1, green) != OKAY ||
        value(firstId + 2, blue) != OKAY) {
        return NOT_OKAY;
    }
    colour = QColor(red, green, blue);
    return OKAY;
}

const SkinSlider* SkinObject::slider() const {
    return slider_ ? &*slider_ : nullptr;
}

QSize SkinObject::size() const {
    // The first registered element is the background; if it is a text element, or its bitmap is
    // not loaded, the size is empty.
    if (elements_.empty())
        return {};
    return elements_.front().bitmap.size();
}

QRegion SkinObject::windowShape() const {
    // Fewer than three points enclose nothing; such an outline would hide the
    // whole window, so it counts as no outline.
    if (outline_.size() >= 3)
        return QRegion(outline_, Qt::WindingFill);
    return QRegion(QRect(QPoint(0, 0), size()));
}

int SkinObject::setElementVisible(int id, bool visible) {
    SkinElement* element = findElement(id);
    if (!element)
        return NOT_OKAY;
    // A change to hidden also redraws, so what lay beneath shows again; an unpositioned element
    // has an empty area, and nothing is redrawn.
    if (element->visible != visible) {
        element->visible = visible;
        redrawArea(element->area());
    }
    return OKAY;
}

int SkinObject::setElementText(int id, const QString& text) {
    SkinElement* element = findElement(id);
    if (!element || element->kind != SKIN_TEXT)
        return NOT_OKAY;
    // Cutting before comparing means a long text whose first 511 characters are unchanged causes
    // no redraw.
    const QString cut = text.left(kSkinTextMaxChars);
    if (element->text != cut) {
        element->text = cut;
        if (element->visible)
            redrawArea(element->area());
    }
    return OKAY;
}

int SkinObject::setElementPosition(int id, QPoint position) {
    SkinElement* element = findElement(id);
    if (!element)
        return NOT_OKAY;
    // The old area is taken before the move so both the uncovered place and the new place are
    // repainted.
    const QRect before = element->visible ? element->area() : QRect();
    if (element->kind == SKIN_TEXT)
        element->textRect.moveTopLeft(position);
    element->position = position;
    element->positioned = true;
    if (element->visible) {
        redrawArea(before);
        redrawArea(element->area());
    }
    return OKAY;
}

int SkinObject::hover(QPoint point, int elementId, int regionId) {
    const SkinRegion* region = findRegion(regionId);
    if (!region || !findElement(elementId))
        return NOT_OKAY;
    // An undefined region hides the element whatever the point.
    return setElementVisible(elementId, region->defined && region->rect.contains(point));
}

int SkinObject::hitTest(QPoint point) const {
    // Regions are tried in registration order, so where two overlap the earlier one wins;
    // contains() counts the right and bottom edges.
    for (const SkinRegion& region : regions_) {
        if (region.defined && region.rect.contains(point))
            return region.id;
    }
    return -1;
}

int SkinObject::setSliderPosition(double position) {
    if (!slider_)
        return NOT_OKAY;
    // Comparing after clamping means asking for 1.5 when the position is already 1 redraws
    // nothing.
    const double clamped = std::clamp(position, 0.0, 1.0);
    if (slider_->position != clamped) {
        slider_->position = clamped;
        if (slider_->visible)
            redrawArea(sliderArea());
    }
    return OKAY;
}

int SkinObject::setSliderVisible(bool visible) {
    if (!slider_)
        return NOT_OKAY;
    if (slider_->visible != visible) {
        slider_->visible = visible;
        // A slider without a track has an empty area, so only a defined one is redrawn.
        redrawArea(sliderArea());
    }
    return OKAY;
}

int SkinObject::sliderPositionAt(int x, double& position) const {
    if (!slider_ || !slider_->defined)
        return NOT_OKAY;
    // With track left 10, right 110 and a 20-pixel thumb, start is 20 and end is 100, so x = 60
    // gives 0.5, and x = 5 gives 0.
    const double half = slider_->thumb.width() / 2.0;
    const double start = slider_->track.left() + half;
    const double end = slider_->track.right() - half;
    if (end <= start) {
        // A thumb as wide as the track or wider leaves no range, so the answer jumps from 0 to 1
        // at start.
        position = x <= start ? 0.0 : 1.0;
        return OKAY;
    }
    position = std::clamp((x - start) / (end - start), 0.0, 1.0);
    return OKAY;
}

QPoint SkinObject::sliderThumbOrigin() const {
    if (!slider_)
        return {};
    const QRect& track = slider_->track;
    const double half = slider_->thumb.width() / 2.0;
    const double start = track.left() + half;
    const double end = track.right() - half;
    // Continuing the example, position 0.5 puts the centre at 60 and the thumb's left at 50.
    const double centreX = start + slider_->position * (end - start);
    // For a track from top 0 to bottom 9 the centre is 4.5; a 6-pixel thumb starts at 1.5, which
    // lround makes 2.
    const double centreY = (track.top() + track.bottom()) / 2.0;
    return QPoint(static_cast<int>(std::lround(centreX - half)),
                  static_cast<int>(std::lround(centreY - slider_->thumb.height() / 2.0)));
}

QRect SkinObject::sliderArea() const {
    if (!slider_ || !slider_->defined)
        return {};
    // Everything the thumb can cover, from one end of the track to the other.
    const QRect thumb(QPoint(0, 0), slider_->thumb.size());
    const int top = sliderThumbOrigin().y();
    // At position 0 the thumb's left is track.left(), and at 1 it is track.right() minus the thumb
    // width. The union of both with the track covers every place the thumb can be, widened by one
    // pixel on each side.
    const QRect first = thumb.translated(slider_->track.left(), top);
    const QRect last = thumb.translated(slider_->track.right() - thumb.width(), top);
    return slider_->track.united(first).united(last).adjusted(-1, -1, 1, 1);
}

void SkinObject::paintElement(QPainter& painter, const SkinElement& element) const {
    if (!element.visible || !element.positioned)
        return;
    if (element.kind == SKIN_BITMAP) {
        if (!element.bitmap.isNull())
            painter.drawImage(QRect(element.position, element.bitmap.size()),
                              pictureFor(painter, element.bitmap, element.sharpBitmap));
        return;
    }
    // Empty text or an empty rectangle draws nothing.
    if (element.text.isEmpty() || element.textRect.isEmpty())
        return;
    // Saving and restoring keeps this element's clip, font and pen from reaching the elements
    // painted after it.
    painter.save();
    painter.setClipRect(element.textRect, Qt::IntersectClip);
    painter.setFont(textFont(element.fontSize));
    painter.setPen(element.colour);
    painter.drawText(element.textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     element.text);
    painter.restore();
}

void SkinObject::paintSlider(QPainter& painter) const {
    // Drawing needs a shown slider, a defined track and a loaded thumb.
    if (!slider_ || !slider_->visible || !slider_->defined || slider_->thumb.isNull())
        return;
    painter.drawImage(QRect(sliderThumbOrigin(), slider_->thumb.size()),
                      pictureFor(painter, slider_->thumb, slider_->sharpThumb));
}

void SkinObject::paint(QPainter& painter) const {
    // Registration order is painting order: later elements cover earlier ones, and the first, the
    // background, lies under all.
    for (const SkinElement& element : elements_)
        paintElement(painter, element);
    paintSlider(painter);
}

const QImage& SkinObject::frame(qreal devicePixelRatio) {
    // A ratio of zero or less counts as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // A 300 x 200 skin at ratio 1.5 gives a 450 x 300 pixel frame.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The frame is rebuilt only when its pixel size or ratio changes; between rebuilds redrawArea
    // keeps it current.
    if (frame_.size() != pixels || frame_.devicePixelRatio() != ratio) {
        frame_ = QImage(pixels, QImage::Format_RGB32);
        frame_.setDevicePixelRatio(ratio);
        frame_.fill(Qt::black);
        QPainter painter(&frame_);
        // Smooth scaling is used only when pictures are scaled, that is at a ratio other than 1.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1.0);
        paint(painter);
    }
    return frame_;
}

void SkinObject::setRedrawHandler(std::function<void(const QRect&)> handler) {
    redrawHandler_ = std::move(handler);
}

void SkinObject::redrawArea(const QRect& area) {
    if (area.isEmpty())
        return;
    // Before the first frame() call there is no frame to repaint, so only the handler is told.
    if (!frame_.isNull()) {
        // Draw again everything that lies under the area, in order, so a
        // hidden element uncovers what was beneath it and a new text never
        // lands on the old one.
        QPainter painter(&frame_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, frame_.devicePixelRatio() != 1.0);
        // The clip and fill are in points, because the painter follows the frame's ratio;
        // everything is then painted again in order, inside that area only.
        painter.setClipRect(area);
        painter.fillRect(area, Qt::black);
        paint(painter);
    }
    // The handler is optional; without one the frame still holds the change.
    if (redrawHandler_)
        redrawHandler_(area);
}
