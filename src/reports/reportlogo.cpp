/*
 * Renders the logo from the program's resources into a transparent image sized in millimetres,
 * scaled to the image's height.
 */
#include "reports/reportlogo.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ReportLogo {

QImage strip(const QSizeF &mm, double dpi)
{
    // 25.4 mm at 600 dpi give 600 pixels.
    QImage image((mm * (dpi / 25.4)).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer logo(QStringLiteral(":/pictures/logo.svg"));
    if (logo.isValid()) {
        const QSizeF box = logo.viewBoxF().size();
        const double scale = image.height() / box.height();
        QPainter p(&image);
        logo.render(&p, QRectF(0, 0, box.width() * scale, image.height()));
    }
    return image;
}

} // namespace ReportLogo
