#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

// A one-line caption in a box of fixed size, such as the captions of the unit's own fields,
// whose texts the unit writes in any length and language. It shows its whole text wherever it
// can: in its own font where the text fits, else in a smaller size of it down to a readable
// minimum, and only then cut at the end with "…", the whole text then being its tooltip. The text
// keeps its start whatever the alignment: a right-aligned label would otherwise lose the start of
// a text that does not fit. Texts are plain text.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    // The smallest type the windows use (the class list's 13 px): still readable in the brush
    // style, and four Chinese characters with the "|" fit the custom fields' 57 px at that size.
    static constexpr int kMinimumPixelSize = 13;

    explicit CaptionLabel(QWidget* parent = nullptr);

    // What the label paints for its current text and size.
    QFont shownFont() const;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int room() const;
};
