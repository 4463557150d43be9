/*
 * Paints a button by hand from its pressed, hover, focus and enabled state, read afresh at each
 * paint, and lets Enter click it. The sizes in sizeHint() and the offsets in paintEvent() depend
 * on each other and have to be changed together.
 */
#include "widgets/picturebutton.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBorder(0x9d, 0xb3, 0xcc);
const QColor kBorderHot(0x2f, 0x6f, 0xb0);
const QColor kCaption(0x1f, 0x4e, 0x79);

} // namespace

PictureButton::PictureButton(const QString &picture, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_picturePath(picture)
{
    setText(text);
    setIcon(QIcon(picture));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaint on entering and leaving, for the hover face.
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    setFont(f);
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier, which is masked out; Enter with Ctrl, Shift or
    // Alt goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize PictureButton::sizeHint() const
{
    if (text().isEmpty())
        return {44, 44};
    // At height 42 the picture is 30 wide and the caption starts at 54 and ends 8 before the edge,
    // so 80 leaves the text 18 to spare.
    return {fontMetrics().horizontalAdvance(text()) + 80, 42};
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus lights the face as hover does; a pressed button takes the darker colours whichever
    // holds.
    const bool hot = underMouse() || hasFocus();
    const bool down = isDown();

    QLinearGradient face(0, 0, 0, height());
    face.setColorAt(0, down ? QColor(0xd4, 0xe0, 0xee) : QColor(0xfb, 0xfc, 0xfe));
    face.setColorAt(1, down ? QColor(0xc2, 0xd3, 0xe6)
                            : (hot ? QColor(0xd9, 0xe8, 0xf7) : QColor(0xe3, 0xea, 0xf2)));
    QPainterPath shape;
    // The half-pixel inset centres a one-pixel pen on whole pixels, keeping the antialiased border
    // sharp.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(shape, face);
    p.setPen(QPen(hot ? kBorderHot : kBorder, hasFocus() ? 2 : 1));
    p.drawPath(shape);
    // The keyboard's place, unlike the mouse's hover: a dotted ring inside the border.
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 4, 4);
        p.setPen(QPen(kBorderHot, 1, Qt::DotLine));
        p.drawPath(ring);
    }

    // At most 32, with 6 free above and below: a 44-high button gets the full 32.
    const int side = qMin(height() - 12, 32);
    const QPixmap picture = icon().pixmap(QSize(side, side), devicePixelRatio(),
                                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // Picture and caption move one pixel right and down while the button is pressed.
    const int shift = down ? 1 : 0;
    if (text().isEmpty()) {
        p.drawPixmap((width() - side) / 2 + shift, (height() - side) / 2 + shift, picture);
        return;
    }
    p.drawPixmap(12 + shift, (height() - side) / 2 + shift, picture);
    p.setPen(isEnabled() ? kCaption : palette().color(QPalette::Disabled, QPalette::ButtonText));
    const QRect caption = rect().adjusted(side + 24 + shift, shift, -8, 0);
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
}
