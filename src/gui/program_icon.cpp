#include "gui/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The shapes of packaging/quorvane.svg on its 64-unit grid: a page with a folded corner, two text lines and a
// magnifying glass. Drawn here because Qt reads SVG only through an optional plug-in.
QPixmap draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    const QColor blue("#2b579a");
    QPen outline(blue, 3);
    outline.setJoinStyle(Qt::RoundJoin);
    QPainterPath page;
    page.moveTo(14, 4);
    page.lineTo(40, 4);
    page.lineTo(52, 16);
    page.lineTo(52, 60);
    page.lineTo(14, 60);
    page.closeSubpath();
    painter.setPen(outline);
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    QPainterPath fold;
    fold.moveTo(40, 4);
    fold.lineTo(40, 16);
    fold.lineTo(52, 16);
    painter.setBrush(QColor("#dce6f4"));
    painter.drawPath(fold);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#9bb3d6"));
    painter.drawRoundedRect(QRectF(20, 24, 26, 4), 1, 1);
    painter.drawRoundedRect(QRectF(20, 32, 14, 4), 1, 1);

    QPen glass(QColor("#e07b00"), 4);
    glass.setCapStyle(Qt::RoundCap);
    painter.setPen(glass);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(38, 46), 9, 9);
    painter.drawLine(QPointF(43, 51), QPointF(49, 57));
    return pixmap;
}

} // namespace

QIcon program_icon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(draw(size));
    return icon;
}
