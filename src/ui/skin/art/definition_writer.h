#pragma once

// Writes a skin definition file item by item, each number with a short
// remark after it so the file reads like a commented table.

#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

class DefinitionWriter {
  public:
    explicit DefinitionWriter(const QString& title);

    void number(int value, const QString& remark);
    void position(QPoint point, const QString& remark);
    // A region: left, top, right, bottom, all inclusive.
    void region(const QRect& rect, const QString& remark);
    // A text rectangle: the text is clipped to (x, y, width, height).
    void textRect(const QRect& rect, const QString& remark);
    // Red, green, blue in order.
    void colour(const QColor& c, const QString& remark);
    // The status-text form: red, blue, green (read back with the last two
    // numbers exchanged).
    void statusColour(const QColor& c, const QString& remark);
    void outline(const QPolygon& points);

    bool save(const QString& path, QString& error) const;

  private:
    void line(const QString& value, const QString& remark);

    QString text_;
};
