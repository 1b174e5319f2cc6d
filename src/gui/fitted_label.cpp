/*
 * Measures and paints the label's text itself, in place of QLabel's own drawing. Wrap mode uses
 * one QTextLayout routine for both jobs, so the height reported for a width matches what is
 * painted at that width. Elide mode gives each '\n'-separated line one font line and shortens it
 * only while painting, so the size hint still asks for the full width.
 */
#include "gui/fitted_label.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// The label's lines, laid out at `width`; returns the height they take.
qreal lay_out(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height is read, because it decides how much text the
        // line takes. Each line is placed below the sum of the earlier heights.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// QTextLayout breaks lines at the Unicode line separator, not at '\n'.
QString with_line_separators(QString text) {
    return text.replace('\n', QChar::LineSeparator);
}

} // namespace

FittedLabel::FittedLabel(Mode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(mode == Wrap);
}

void FittedLabel::setText(const QString& text) {
    QLabel::setText(text);
    setToolTip(text);
    updateGeometry();
}

void FittedLabel::clear() {
    setText(QString());
}

QSize FittedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = text().split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QMargins margins = contentsMargins();
    if (mode_ == Wrap)
        return QSize(width, wrapped_height(width)).grownBy(margins);
    return QSize(width, metrics.lineSpacing() * lines.size()).grownBy(margins);
}

QSize FittedLabel::minimumSizeHint() const {
    // Room for a few characters and the ellipsis, whatever the text.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("MMMM…"));
    const QMargins margins = contentsMargins();
    // One line is enough as a minimum here, because the height really needed depends on the width
    // and is reported by heightForWidth.
    if (mode_ == Wrap)
        return QSize(width, fontMetrics().lineSpacing()).grownBy(margins);
    return QSize(width, fontMetrics().lineSpacing() * text().split('\n').size()).grownBy(margins);
}

bool FittedLabel::hasHeightForWidth() const {
    return mode_ == Wrap;
}

int FittedLabel::heightForWidth(int width) const {
    if (mode_ != Wrap)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // The given width includes the margins: with 5 on each side, a width of 200 wraps at 190, and
    // the vertical margins are added back afterwards.
    return wrapped_height(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

int FittedLabel::wrapped_height(int width) const {
    // An empty label keeps the height of one line instead of collapsing.
    if (text().isEmpty())
        return fontMetrics().lineSpacing();
    QTextLayout layout(with_line_separators(text()), font());
    // Margins can leave a width of zero or less, so it is held to at least 1. Rounding up keeps a
    // fractional height such as 33.2 from cutting the last line.
    return static_cast<int>(std::ceil(lay_out(layout, std::max(width, 1))));
}

void FittedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    if (mode_ == Wrap) {
        QTextLayout layout(with_line_separators(text()), font());
        lay_out(layout, area.width());
        layout.draw(&painter, area.topLeft());
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = text().split('\n');
    const int height = metrics.lineSpacing() * lines.size();
    int y = area.top();
    // Two lines of 16 in an area 50 high start 9 below its top. Text taller than the area starts
    // at the top.
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (area.height() - height) / 2);
    for (const QString& line : lines) {
        // drawText takes the baseline, so the ascent is added to the line's top.
        painter.drawText(QPoint(area.left(), y + metrics.ascent()),
                         metrics.elidedText(line, Qt::ElideRight, area.width()));
        y += metrics.lineSpacing();
    }
}
