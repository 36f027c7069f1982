#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap appIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Rounded tile, a survey marker triangle over a station point, and the
    // link line to the calculator: the same shapes as tessal-tc.svg.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x7a));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    QPainterPath triangle;
    triangle.moveTo(32, 10);
    triangle.lineTo(52, 46);
    triangle.lineTo(12, 46);
    triangle.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(triangle);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    p.drawEllipse(QPointF(32, 34), 5, 5);

    p.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 54), QPointF(50, 54));
    return pixmap;
}

QIcon appIcon()
{
    // Drawn once; kept to the end of the process, since pixmaps must not
    // outlive the application object in a static destructor.
    static const QIcon* icon = [] {
        auto* drawn = new QIcon;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            drawn->addPixmap(appIconPixmap(size));
        return drawn;
    }();
    return *icon;
}
