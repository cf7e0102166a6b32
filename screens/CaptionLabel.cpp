/*
 * Lays out and paints a caption whose text may not fit its designed place. place records the
 * designed rectangles and the widest width allowed; setCaption then runs fit, which widens the
 * label into the start of its field. paintEvent shrinks the font through shownFont and elides
 * through shownText, and event shows a cut text whole in a tooltip. fit does nothing until place
 * has been called.
 */
#include "screens/CaptionLabel.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

CaptionLabel::CaptionLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void CaptionLabel::place(const QRect& design, QWidget* field, int widest) {
    m_design = design;
    m_field = field;
    m_fieldDesign = field->geometry();
    // Keeping m_widest at least the designed width keeps std::clamp's range valid in fit.
    m_widest = std::max(widest, design.width());
    setGeometry(design);
}

void CaptionLabel::setCaption(const QString& caption) {
    setText(caption);
    fit();
}

void CaptionLabel::fit() {
    if (m_design.isNull())
        return;
    const int margins = width() - contentsRect().width();
    const int needed = QFontMetrics(font()).horizontalAdvance(text()) + margins;
    // Example: a design 100 px wide, a widest of 140 and a text needing 120 px give grown 20, so
    // the label becomes 120 px and the field's left edge moves 20 px to the right.
    const int grown = std::clamp(needed, m_design.width(), m_widest) - m_design.width();
    setGeometry(m_design.adjusted(0, 0, grown, 0));
    // The field keeps its right end and its distance from the caption.
    if (m_field)
        m_field->setGeometry(m_fieldDesign.adjusted(grown, 0, 0, 0));
}

int CaptionLabel::room() const {
    return contentsRect().width();
}

QFont CaptionLabel::shownFont() const {
    QFont shown = font();
    const int own = shown.pixelSize() > 0 ? shown.pixelSize() : QFontMetrics(shown).height();
    // Steps down one pixel at a time from the font's own size; if nothing fits, the minimum (or
    // the own size, when that is smaller) is used and shownText elides.
    for (int size = own; size >= kMinimumPixelSize; --size) {
        shown.setPixelSize(size);
        if (QFontMetrics(shown).horizontalAdvance(text()) <= room())
            return shown;
    }
    shown.setPixelSize(std::min(own, kMinimumPixelSize));
    return shown;
}

QString CaptionLabel::shownText() const {
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, room());
}

void CaptionLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setFont(shownFont());
    // Painted by hand so that the shrunk font and the elided text replace QLabel's own drawing.
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}

bool CaptionLabel::event(QEvent* event) {
    // A cut text shows whole in its tooltip; a whole one needs none.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (shownText() != text()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}
