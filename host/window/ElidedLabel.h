#pragma once
// A one-line label for a message that may be longer than the room it gets
// (the status bar beside the CAN ports): the text is cut with "…" to fit,
// and the whole of it is the tooltip. It asks for no width of its own, so
// a long message never makes the fixed-size window wider.
#include <QLabel>
#include <QString>

namespace pcsim {

class ElidedLabel : public QLabel {
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /* Show text (elided as needed); empty clears the label. */
    void SetFullText(const QString& text);
    QString FullText() const { return fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Elide();

    QString fullText;
};

} // namespace pcsim
