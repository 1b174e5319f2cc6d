#pragma once

#include <QLabel>

// A plain-text label for user data (names, paths, descriptions) that never makes its window wider: in Elide mode
// each line that does not fit ends in "…"; in Wrap mode lines break between words, or anywhere inside a word wider
// than the label. The whole text is its tooltip.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    enum Mode { Elide, Wrap };
    explicit FittedLabel(Mode mode, QWidget* parent = nullptr);

    // Hide QLabel's own, so the tooltip follows the text.
    void setText(const QString& text);
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int wrapped_height(int width) const;

    Mode mode_;
};
