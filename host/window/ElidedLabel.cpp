/*
 * Shows one line of plain text cut on the right with an ellipsis to fit the current content width;
 * each resize cuts it again from the stored full text.
 */
#include "host/window/ElidedLabel.h"

#include <QResizeEvent>

namespace pcsim {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // An ignored horizontal policy lets the layout give the label any width, even less than its
    // text needs.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::SetFullText(const QString& text) {
    fullText = text;
    setToolTip(text);
    Elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(0, fontMetrics().height() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const {
    return sizeHint();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::Elide() {
    setText(fontMetrics().elidedText(fullText, Qt::ElideRight, qMax(0, contentsRect().width())));
}

} // namespace pcsim
