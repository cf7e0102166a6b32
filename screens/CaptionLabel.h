#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

// The caption of an entry field, in a place of fixed size, for texts written in any length and
// language (the captions of the unit's own fields). A caption that fits its place shows as
// designed. A longer one first takes room from the start of its field, up to a given width; where
// it still does not fit it shows in a smaller size of its font, down to a readable minimum, and
// only then cut at its end with "…", the whole text being its tooltip. Whatever the alignment,
// the text keeps its start: a right-aligned label would otherwise lose the start of a text that
// does not fit. Texts are plain text, set through setCaption().
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    // The smallest type the windows use (the class list's 13 px): still readable in the brush
    // style.
    static constexpr int kMinimumPixelSize = 13;

    explicit CaptionLabel(QWidget* parent = nullptr);

    // The caption's designed place, the field it names (placed as designed) and how wide the
    // caption may grow into the field.
    void place(const QRect& design, QWidget* field, int widest);
    // Sets the text and fits the caption and its field to it.
    void setCaption(const QString& caption);

    // What the label paints for its current text and size.
    QFont shownFont() const;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fit();
    int room() const;

    QRect m_design;
    QWidget* m_field = nullptr;
    QRect m_fieldDesign;
    int m_widest = 0;
};
