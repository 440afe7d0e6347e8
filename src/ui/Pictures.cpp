/*
 * Draws each picture with QPainter on a transparent 16 x 16 pixmap from EmptyPicture; every
 * coordinate is in pixels of that square.
 */
#include "ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSize = 16;

QPixmap EmptyPicture() {
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    return picture;
}

}  // namespace

QPixmap OpenFilePicture() {
    QPixmap picture = EmptyPicture();
    QPainter p(&picture);
    // The folder has no antialiasing so its edges fall on whole pixels; it is turned on for the
    // arrow's curve and head.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor outline(128, 96, 0);
    // Back of the folder with its tab.
    p.setPen(outline);
    p.setBrush(QColor(232, 184, 40));
    p.drawPolygon(QPolygon({{1, 4}, {5, 4}, {6, 5}, {11, 5}, {11, 14}, {1, 14}}));
    // Front flap, opened towards the viewer.
    p.setBrush(QColor(255, 224, 96));
    p.drawPolygon(QPolygon({{1, 14}, {3, 8}, {14, 8}, {12, 14}}));
    // Green arrow leaving the folder, up and to the right.
    const QColor green(0, 150, 40);
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath shaft;
    shaft.moveTo(8, 7);
    shaft.cubicTo(8, 3, 10, 2, 12, 2);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawPath(shaft);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    // The head's upper point at y -1 lies above the square and is clipped, so the head runs into
    // the top edge.
    p.drawPolygon(QPolygonF({{11.0, -1.0}, {15.5, 2.0}, {11.0, 5.0}}));
    return picture;
}

QPixmap DeletePagesPicture() {
    QPixmap picture = EmptyPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor blue(20, 70, 200);
    // A curved arrow turning back: from the right, over the top, down to the left.
    QPainterPath arc;
    arc.moveTo(13.5, 13);
    arc.cubicTo(13.5, 4, 9, 3, 5, 6);
    p.setPen(QPen(blue, 2.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    // The head sits at the arrow's left end, where the curve ends at (5, 6).
    p.drawPolygon(QPolygonF({{1.0, 10.0}, {2.5, 3.0}, {8.5, 8.5}}));
    return picture;
}

QPixmap CancelPicture() {
    QPixmap picture = EmptyPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(210, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
    // Ends at half pixels, so the 3-pixel round-capped strokes sit evenly on the pixel grid.
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return picture;
}
