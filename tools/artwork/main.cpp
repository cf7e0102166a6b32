// Draws the pictures of the lock screen's registration panel and of the status bar:
//   panel1.jpg      500 x 260, the registration panel's picture
//   panel1_en.jpg   the same in English, for Language=en
//   computer24.jpg  24 x 24, the status bar's computer number
//   group24.jpg     24 x 24, the status bar's class
//   person24.jpg    24 x 24, the status bar's name
//   monitor32.png   32 x 32, 24-bit, the status bar's re-register button
// and, with --icon, the Windows programs' icon: the same monitor at 16 to 256 pixels in one .ico
//   labcard-artwork --icon <file.ico>
// Everything random comes from a fixed seed, so the same fonts give the same pictures.

#include "IconFile.h"
#include "screens/LockScreenColours.h"
#include "screens/ScreenFonts.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Colours shared with the lock screen's controls: the edits sit in the input boxes and must
// merge with them, and the captions use the same brown.
const QColor kBoxFill = LockScreenColours::kFieldBackground;
const QColor kBrown = LockScreenColours::kFieldText;
const QColor kPaper(0xE4, 0xD2, 0xAA);
const QColor kBoxEdge(0xB4, 0x98, 0x6A);
const QColor kBarGrey(0x7B, 0x7B, 0x7B);
const QColor kPictogramLight(0xF2, 0xF2, 0xF2);

class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    // Uniform in [0, n); the raw engine output keeps the sequence the same on every platform.
    int below(int n) { return static_cast<int>(m_engine() % static_cast<unsigned>(n)); }
    double unit() { return static_cast<double>(m_engine()) / 4294967296.0; }

private:
    std::mt19937 m_engine;
};

int clampByte(int value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Beige paper: a smooth cloudiness, a fine grain and a scattering of short fibres.
void drawPaper(QImage& image, Random& random) {
    const int cellsX = 26, cellsY = 14;
    std::vector<double> cloud(std::size_t(cellsX + 1) * std::size_t(cellsY + 1));
    for (double& value : cloud)
        value = random.unit() * 2.0 - 1.0;
    const double cellW = double(image.width()) / cellsX, cellH = double(image.height()) / cellsY;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double fx = x / cellW, fy = y / cellH;
            const int cx = int(fx), cy = int(fy);
            const double tx = fx - cx, ty = fy - cy;
            auto at = [&](int i, int j) { return cloud[j * (cellsX + 1) + i]; };
            const double smooth = (at(cx, cy) * (1 - tx) + at(cx + 1, cy) * tx) * (1 - ty) +
                                  (at(cx, cy + 1) * (1 - tx) + at(cx + 1, cy + 1) * tx) * ty;
            const int shade = int(smooth * 6.0) + random.below(9) - 4;
            line[x] = qRgb(clampByte(kPaper.red() + shade), clampByte(kPaper.green() + shade),
                           clampByte(kPaper.blue() + shade - 1));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 160; ++i) {
        const QPointF start(random.below(image.width()), random.below(image.height()));
        const double angle = random.unit() * 6.2832;
        const double length = 5 + random.below(14);
        const QPointF end = start + QPointF(std::cos(angle) * length, std::sin(angle) * length);
        const QPointF bend = (start + end) / 2 + QPointF(random.below(7) - 3, random.below(7) - 3);
        QPainterPath fibre(start);
        fibre.quadTo(bend, end);
        const bool dark = random.below(3) != 0;
        painter.setPen(
            QPen(dark ? QColor(0x9C, 0x82, 0x58, 46) : QColor(0xFF, 0xF8, 0xE6, 70), 0.8));
        painter.drawPath(fibre);
    }
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour,
              const QString& text, int flags) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

// A grey pictogram of a person sitting at a computer.
void drawPersonAtComputer(QPainter& painter, const QPointF& origin) {
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x8E, 0x88, 0x7E);
    const QColor light(0xB4, 0xAD, 0xA1);
    painter.setPen(Qt::NoPen);
    // Desk.
    painter.setBrush(grey);
    painter.drawRoundedRect(QRectF(2, 50, 92, 4), 1.5, 1.5);
    painter.drawRect(QRectF(84, 54, 4, 10));
    // Monitor on the desk, facing the person.
    painter.drawRoundedRect(QRectF(50, 18, 40, 28), 3, 3);
    painter.setBrush(light);
    painter.drawRect(QRectF(54, 22, 32, 20));
    painter.setBrush(grey);
    painter.drawRect(QRectF(67, 46, 6, 4));
    painter.drawRoundedRect(QRectF(60, 48, 20, 3), 1, 1);
    // Keyboard.
    painter.drawRoundedRect(QRectF(36, 46, 20, 3), 1, 1);
    // Person: head, body, arm reaching for the keyboard, chair.
    painter.drawEllipse(QPointF(20, 14), 8, 8);
    QPainterPath body;
    body.moveTo(10, 26);
    body.quadTo(20, 22, 30, 27);
    body.lineTo(32, 50);
    body.lineTo(8, 50);
    body.closeSubpath();
    painter.drawPath(body);
    QPainterPath arm;
    arm.moveTo(24, 30);
    arm.quadTo(34, 40, 44, 44);
    arm.lineTo(43, 48);
    arm.quadTo(30, 45, 21, 37);
    arm.closeSubpath();
    painter.drawPath(arm);
    painter.drawRoundedRect(QRectF(4, 50, 32, 4), 1.5, 1.5);
    painter.drawRect(QRectF(8, 54, 4, 10));
    painter.drawRect(QRectF(28, 54, 4, 10));
    painter.restore();
}

// A light input box with a slightly darker rim, as if pressed into the card.
void drawInputBox(QPainter& painter, const QRect& box) {
    painter.fillRect(box, kBoxFill);
    painter.setPen(kBoxEdge);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(0xD8, 0xC6, 0x9C));
    painter.drawLine(box.left() + 1, box.top() + 1, box.right() - 1, box.top() + 1);
}

// The words on the panel picture, in one language.
struct PanelWords {
    QString title;
    qreal titleWidth; // the room the title may take; the rest of the line is the unit's name
    QString instructionsHeading;
    std::array<QString, 5> steps;
    std::array<QString, 3> boxLabels; // computer number, class, name
    QString submit;
};

const PanelWords kChineseWords = {
    QStringLiteral("上机记录卡"),
    240,
    QStringLiteral("操作说明"),
    {QStringLiteral("1.输入操作计算机编号，如已存在正确机号则无需修改。"),
     QStringLiteral("2.选择或输入所在班级。"), QStringLiteral("3.输入您的姓名。"),
     QStringLiteral("4.输入要求的其他项目。"), QStringLiteral("5.点击提交按钮。")},
    {QStringLiteral("机号"), QStringLiteral("班级"), QStringLiteral("姓名")},
    QStringLiteral("提交"),
};

const PanelWords kEnglishWords = {
    QStringLiteral("Computer Use Card"),
    190,
    QStringLiteral("How to register"),
    {QStringLiteral("1.Enter the computer's number; keep it if it is right."),
     QStringLiteral("2.Choose or type your class."), QStringLiteral("3.Enter your name."),
     QStringLiteral("4.Fill in the other items."), QStringLiteral("5.Click Submit.")},
    {QStringLiteral("PC"), QStringLiteral("Class"), QStringLiteral("Name")},
    QStringLiteral("Submit"),
};

// The font at the given size, or smaller until the text fits the width: English words are
// wider than the two Chinese characters the boxes were drawn for.
QFont fitted(QFont font, const QString& text, qreal width) {
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QImage drawPanelPicture(const PanelWords& words) {
    QImage image(500, 260, QImage::Format_RGB32);
    Random random(20061107);
    drawPaper(image, random);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Title and the dashed rule beneath it; the unit's name is written at the right end.
    drawText(painter, QRectF(12, 4, 240, 34),
             fitted(ScreenFonts::kai(28, true), words.title, words.titleWidth), kBrown, words.title,
             Qt::AlignLeft | Qt::AlignVCenter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int x = 10; x < 490; x += 9) {
        painter.fillRect(QRect(x, 40, 6, 1), QColor(0x7A, 0x5A, 0x36));
        painter.fillRect(QRect(x, 41, 6, 1), QColor(0xF2, 0xE8, 0xD0));
    }
    painter.setRenderHint(QPainter::Antialiasing);

    // Instructions in the left third.
    drawText(painter, QRectF(12, 48, 176, 22),
             fitted(ScreenFonts::kai(17, true), words.instructionsHeading, 176), kBrown,
             words.instructionsHeading, Qt::AlignLeft | Qt::AlignVCenter);
    painter.fillRect(QRectF(12, 70, 68, 1), QColor(0x9C, 0x7E, 0x54));
    const QFont stepFont = ScreenFonts::song(12);
    painter.setFont(stepFont);
    painter.setPen(QColor(0x4A, 0x38, 0x26));
    double top = 77;
    for (const QString& step : words.steps) {
        const QRectF area(14, top, 172, 100);
        const QRectF used = painter.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft, step);
        painter.drawText(area, Qt::TextWordWrap | Qt::AlignLeft, step);
        top = used.bottom() + 4;
    }

    drawPersonAtComputer(painter, QPointF(14, 188));

    // The five input boxes, each 24 pixels high, 32 apart; the first three carry their label
    // and a bar.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::array boxTops = {50, 82, 114, 146, 178};
    const std::array<QString, 3>& labels = words.boxLabels;
    for (std::size_t i = 0; i < boxTops.size(); ++i) {
        const QRect box(196, boxTops[i], 292, 24);
        drawInputBox(painter, box);
        if (i < labels.size()) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            drawText(painter, QRectF(198, box.top(), 40, 24),
                     fitted(ScreenFonts::kai(17, true), labels[i], 36), kBrown, labels[i],
                     Qt::AlignCenter);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(QRect(240, box.top() + 5, 2, 14), QColor(0x8E, 0x6E, 0x46));
        }
    }

    // The submit button face.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF button(419.5, 222.5, 69, 27);
    QLinearGradient face(button.topLeft(), button.bottomLeft());
    face.setColorAt(0, QColor(0x74, 0x4C, 0x28));
    face.setColorAt(1, QColor(0x44, 0x2A, 0x12));
    painter.setBrush(face);
    painter.setPen(QColor(0x2E, 0x1C, 0x0A));
    painter.drawRoundedRect(button, 4, 4);
    painter.setPen(QColor(0x9A, 0x72, 0x48));
    painter.drawLine(QPointF(423, 224), QPointF(485, 224));
    drawText(painter, button, fitted(ScreenFonts::kai(18, true), words.submit, 63),
             QColor(0xF6, 0xEC, 0xD6), words.submit, Qt::AlignCenter);
    return image;
}

// The status bar's pictures are drawn on the bar's own grey.
QImage barPicture(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kBarGrey);
    return image;
}

QImage drawComputer24() {
    QImage image = barPicture(24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kPictogramLight, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
    painter.drawRect(QRectF(5, 6, 14, 8));
    painter.setBrush(kPictogramLight);
    painter.drawRect(QRectF(10.5, 17, 3, 2.5));
    painter.drawRoundedRect(QRectF(7, 19.5, 10, 2), 1, 1);
    return image;
}

void drawFigure(QPainter& painter, const QPointF& head, double scale, const QColor& colour) {
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(head, 3.6 * scale, 3.6 * scale);
    QPainterPath shoulders;
    const double w = 7.0 * scale, top = head.y() + 4.6 * scale, bottom = head.y() + 12.0 * scale;
    shoulders.moveTo(head.x() - w, bottom);
    shoulders.cubicTo(head.x() - w, top, head.x() + w, top, head.x() + w, bottom);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
}

QImage drawGroup24() {
    QImage image = barPicture(24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFigure(painter, QPointF(6.5, 8), 0.8, QColor(0xC6, 0xC6, 0xC6));
    drawFigure(painter, QPointF(17.5, 8), 0.8, QColor(0xC6, 0xC6, 0xC6));
    // The front figure stands out from the two behind it by a thin grey outline.
    painter.setBrush(kBarGrey);
    painter.drawEllipse(QPointF(12, 10), 4.6, 4.6);
    drawFigure(painter, QPointF(12, 10), 1.0, kPictogramLight);
    return image;
}

QImage drawPerson24() {
    QImage image = barPicture(24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFigure(painter, QPointF(12, 7.5), 1.25, kPictogramLight);
    return image;
}

// The re-register button's monitor, drawn in a 32 x 32 frame: a light bezel round a teal screen on
// a stand. The outline is 1 unit wide in the button's picture; a smaller picture asks for a wider
// one, so that the outline stays a whole pixel.
void paintMonitor(QPainter& painter, qreal outline) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Bezel.
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), outline));
    QLinearGradient bezel(QPointF(0, 4), QPointF(0, 24));
    bezel.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
    bezel.setColorAt(1, QColor(0xC4, 0xC4, 0xC4));
    painter.setBrush(bezel);
    painter.drawRoundedRect(QRectF(2.5, 4.5, 27, 19), 2, 2);
    // Screen: a green-teal glass with a light reflection.
    QLinearGradient glass(QPointF(5, 7), QPointF(27, 21));
    glass.setColorAt(0, QColor(0x5F, 0xB0, 0xA8));
    glass.setColorAt(1, QColor(0x1E, 0x5C, 0x64));
    painter.setPen(QPen(QColor(0x44, 0x44, 0x44), outline));
    painter.setBrush(glass);
    painter.drawRect(QRectF(5.5, 7.5, 21, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    QPainterPath shine;
    shine.moveTo(6, 8);
    shine.lineTo(17, 8);
    shine.lineTo(8, 20);
    shine.lineTo(6, 20);
    shine.closeSubpath();
    painter.drawPath(shine);
    // Stand and foot.
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), outline));
    painter.setBrush(QColor(0xD0, 0xD0, 0xD0));
    painter.drawRect(QRectF(13.5, 23.5, 5, 3));
    painter.drawRoundedRect(QRectF(8.5, 26.5, 15, 3), 1, 1);
}

QImage drawMonitor32() {
    QImage image = barPicture(32);
    QPainter painter(&image);
    paintMonitor(painter, 1);
    return image;
}

// The programs' icon at one size: the same monitor on a transparent ground.
QImage drawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal scale = size / 32.0;
    painter.scale(scale, scale);
    paintMonitor(painter, std::max(1.0, 1.0 / scale));
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name, int quality) {
    const QString path = folder.filePath(name);
    if (!image.save(path, nullptr, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

bool saveProgramIcon(const QString& path) {
    QList<QImage> sizes;
    for (const int size : {16, 24, 32, 48, 64, 256})
        sizes << drawProgramIcon(size);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(iconFileData(sizes)) < 0 || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--icon") == 0)
        return saveProgramIcon(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: labcard-artwork <output folder>\n"
                             "       labcard-artwork --icon <file.ico>\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    std::printf("fonts: song \"%s\", kai \"%s\"\n", qPrintable(ScreenFonts::songFamily()),
                qPrintable(ScreenFonts::kaiFamily()));
    const bool ok =
        save(drawPanelPicture(kChineseWords), folder, QStringLiteral("panel1.jpg"), 92) &&
        save(drawPanelPicture(kEnglishWords), folder, QStringLiteral("panel1_en.jpg"), 92) &&
        save(drawComputer24(), folder, QStringLiteral("computer24.jpg"), 95) &&
        save(drawGroup24(), folder, QStringLiteral("group24.jpg"), 95) &&
        save(drawPerson24(), folder, QStringLiteral("person24.jpg"), 95) &&
        save(drawMonitor32().convertToFormat(QImage::Format_RGB888), folder,
             QStringLiteral("monitor32.png"), -1);
    return ok ? 0 : 1;
}
