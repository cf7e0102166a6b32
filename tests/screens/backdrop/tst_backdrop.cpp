#include "bench/ReferenceSmooth.h"
#include "screens/backdrop/Backdrop.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using Plane = QList<int>; // one channel, row after row

namespace {

QImage ImageFromRed(const Plane& red, int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    image.fill(Qt::black);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[3 * x + 2] = uchar(red[y * width + x]);
    }
    return image;
}

Plane Channel(const QImage& image, int byte) {
    Plane plane;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            plane.append(image.constScanLine(y)[3 * x + byte]);
    }
    return plane;
}

QImage RandomImage(QRandomGenerator& random, int width, int height, int values = 256) {
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            line[i] = uchar(values == 2 ? 255 * random.bounded(2) : random.bounded(values));
    }
    return image;
}

// The plain rule on a copy of the image.
QImage Reference(const QImage& image) {
    QImage copy = image.convertToFormat(QImage::Format_BGR888);
    copy.detach();
    ReferenceSmooth(copy.bits(), copy.width(), copy.height(), copy.bytesPerLine());
    return copy;
}

// Rows compared pixel by pixel, with the first difference in the message.
bool SamePixels(const QImage& actual, const QImage& expected, QByteArray& where) {
    if (actual.size() != expected.size() || actual.format() != expected.format()) {
        where = "size or format differs";
        return false;
    }
    for (int y = 0; y < actual.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        for (int i = 0; i < 3 * actual.width(); ++i) {
            if (a[i] != e[i]) {
                where = QByteArray::number(actual.width()) + "x" +
                        QByteArray::number(actual.height()) + ": row " + QByteArray::number(y) +
                        " column " + QByteArray::number(i / 3) + " byte " +
                        QByteArray::number(i % 3) + ": " + QByteArray::number(a[i]) +
                        " instead of " + QByteArray::number(e[i]);
                return false;
            }
        }
    }
    return true;
}

#define COMPARE_PIXELS(actual, expected)                                                           \
    do {                                                                                           \
        QByteArray where;                                                                          \
        QVERIFY2(SamePixels((actual), (expected), where), where.constData());                      \
    } while (false)

} // namespace

class TestBackdrop : public QObject {
    Q_OBJECT
private slots:
    // Worked examples of the rule with red values only; green and blue stay 0.
    void redExamples_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Plane>("red");
        QTest::addColumn<Plane>("expected");

        // The 2 comes from the smoothed 6 of the left neighbour.
        QTest::newRow("row 9 0 0") << 3 << 1 << Plane{9, 0, 0} << Plane{6, 2, 0};
        // The last column clamps its right neighbour to itself.
        QTest::newRow("row 0 0 9") << 3 << 1 << Plane{0, 0, 9} << Plane{0, 3, 7};
        QTest::newRow("column 9 0 0") << 1 << 3 << Plane{9, 0, 0} << Plane{6, 2, 0};
        QTest::newRow("column 0 0 9") << 1 << 3 << Plane{0, 0, 9} << Plane{0, 3, 7};
        QTest::newRow("2 x 2") << 2 << 2 << Plane{90, 0, 0, 0} << Plane{40, 8, 9, 8};
        // The first window adds up to 17 and stores 1.
        QTest::newRow("window sum 17") << 2 << 2 << Plane{3, 2, 0, 1} << Plane{1, 1, 0, 0};
        QTest::newRow("1 x 1") << 1 << 1 << Plane{200} << Plane{200};

        // A bright point spreads further down than up.
        Plane point(81, 0);
        point[4 * 9 + 4] = 255;
        Plane spread(81, 0);
        const int table[4][5] = {
            {0, 28, 31, 31, 3}, {3, 35, 42, 11, 5}, {4, 9, 10, 7, 2}, {1, 2, 3, 2, 1}};
        for (int row = 3; row <= 6; ++row) {
            for (int col = 2; col <= 6; ++col)
                spread[row * 9 + col] = table[row - 3][col - 2];
        }
        QTest::newRow("9 x 9 point") << 9 << 9 << point << spread;
    }
    void redExamples() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(Plane, red);
        QFETCH(Plane, expected);
        QImage image = ImageFromRed(red, width, height);
        SmoothBitmap(image);
        QCOMPARE(image.size(), QSize(width, height));
        QCOMPARE(Channel(image, 2), expected);
        QCOMPARE(Channel(image, 1), Plane(width * height, 0));
        QCOMPARE(Channel(image, 0), Plane(width * height, 0));
    }

    // Nine equal samples average to themselves, whatever the size (wide ones take the fast path).
    void uniformImageUnchanged_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("1 x 1") << QSize(1, 1) << QColor(12, 34, 56);
        QTest::newRow("white 5 x 3") << QSize(5, 3) << QColor(255, 255, 255);
        QTest::newRow("1 x 40") << QSize(1, 40) << QColor(1, 2, 3);
        QTest::newRow("300 x 1") << QSize(300, 1) << QColor(250, 0, 128);
        QTest::newRow("white 700 x 6") << QSize(700, 6) << QColor(255, 255, 255);
        QTest::newRow("grey 1920 x 4") << QSize(1920, 4) << QColor(77, 77, 77);
    }
    void uniformImageUnchanged() {
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        QImage image(size, QImage::Format_BGR888);
        image.fill(colour);
        const QImage before = image.copy();
        SmoothBitmap(image);
        COMPARE_PIXELS(image, before);
    }

    // Each channel is filtered on its own: the three-channel result equals three one-channel runs.
    void channelsIndependent_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("17 x 9") << QSize(17, 9);
        QTest::newRow("400 x 5") << QSize(400, 5);
    }
    void channelsIndependent() {
        QFETCH(QSize, size);
        QRandomGenerator random(7);
        QImage image = RandomImage(random, size.width(), size.height());
        QImage alone[3];
        for (int byte = 0; byte < 3; ++byte) {
            alone[byte] = QImage(size, QImage::Format_BGR888);
            alone[byte].fill(Qt::black);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x)
                    alone[byte].scanLine(y)[3 * x + byte] = image.constScanLine(y)[3 * x + byte];
            }
            SmoothBitmap(alone[byte]);
        }
        SmoothBitmap(image);
        for (int byte = 0; byte < 3; ++byte) {
            QCOMPARE(Channel(image, byte), Channel(alone[byte], byte));
            for (int other = 0; other < 3; ++other) {
                if (other != byte)
                    QCOMPARE(Channel(alone[byte], other), Plane(size.width() * size.height(), 0));
            }
        }
    }

    // The fast filter gives the plain rule's bytes on random images of random sizes.
    void matchesReferenceOnRandomSizes() {
        QRandomGenerator random(20240601);
        for (int round = 0; round < 600; ++round) {
            const int width = 1 + random.bounded(70);
            const int height = 1 + random.bounded(70);
            const QImage original = RandomImage(random, width, height, round % 3 == 0 ? 2 : 256);
            QImage image = original;
            SmoothBitmap(image);
            COMPARE_PIXELS(image, Reference(original));
        }
    }

    // Rows wide enough for the vector paths, with every remainder of their blocks at the row end.
    void matchesReferenceOnRandomWideRows() {
        QRandomGenerator random(20241215);
        for (int round = 0; round < 120; ++round) {
            const int width = 128 + random.bounded(400);
            const int height = 1 + random.bounded(5);
            const QImage original = RandomImage(random, width, height, round % 3 == 0 ? 2 : 256);
            QImage image = original;
            SmoothBitmap(image);
            COMPARE_PIXELS(image, Reference(original));
        }
    }

    void matchesReferenceOnLargeImages_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("values");
        QTest::newRow("128 x 3") << QSize(128, 3) << 256;
        QTest::newRow("129 x 50") << QSize(129, 50) << 256;
        QTest::newRow("383 x 7") << QSize(383, 7) << 2;
        // Where the row's end, and the three places after it, just fill the last piece, and where
        // the row ends exactly at a piece's start.
        QTest::newRow("511 x 6") << QSize(511, 6) << 256;
        QTest::newRow("512 x 6") << QSize(512, 6) << 256;
        QTest::newRow("1535 x 4") << QSize(1535, 4) << 3;
        QTest::newRow("500 x 40 few values") << QSize(500, 40) << 4;
        QTest::newRow("1000 x 20") << QSize(1000, 20) << 256;
        QTest::newRow("1920 x 30") << QSize(1920, 30) << 256;
        QTest::newRow("3840 x 12") << QSize(3840, 12) << 256;
        QTest::newRow("3841 x 5") << QSize(3841, 5) << 2;
        QTest::newRow("2 x 1500") << QSize(2, 1500) << 256;
    }
    void matchesReferenceOnLargeImages() {
        QFETCH(QSize, size);
        QFETCH(int, values);
        QRandomGenerator random(uint(size.width() * 31 + size.height()));
        const QImage original = RandomImage(random, size.width(), size.height(), values);
        QImage image = original;
        SmoothBitmap(image);
        COMPARE_PIXELS(image, Reference(original));
    }

    // Rows whose filtered values have two steady states: the pieces of a wide row that start from
    // a guess settle on the wrong one and must be redone from the true left value, end to end.
    void matchesReferenceWhereGuessesSettleWrong_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("384") << 384;
        QTest::newRow("1000") << 1000;
        QTest::newRow("1920") << 1920;
    }
    void matchesReferenceWhereGuessesSettleWrong() {
        QFETCH(int, width);
        // Row 1 sees a uniform 100 above and beside and 108 below: the fixed part of every pixel
        // is 824, where both 102 and 103 repeat themselves; the row starts from 100 and stays at
        // 102.
        QImage original(width, 4, QImage::Format_BGR888);
        original.fill(QColor(100, 100, 100));
        for (int y = 2; y < 4; ++y)
            std::fill_n(original.scanLine(y), 3 * width, uchar(108));
        QImage image = original;
        SmoothBitmap(image);
        COMPARE_PIXELS(image, Reference(original));
        QCOMPARE(int(image.constScanLine(1)[3 * (width - 1)]), 102);
    }

    // Rows of a QImage are padded to four bytes; the filter must step by bytesPerLine.
    void paddedRows() {
        QRandomGenerator random(3);
        for (const int width : {1, 2, 5, 131}) {
            const QImage original = RandomImage(random, width, 6);
            QImage image = original;
            SmoothBitmap(image);
            COMPARE_PIXELS(image, Reference(original));
        }
    }

    // Any format is converted to 24 bits per pixel first and gives the result of that conversion.
    void otherFormatsConverted_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("RGB32") << QImage::Format_RGB32;
        QTest::newRow("RGB888") << QImage::Format_RGB888;
        QTest::newRow("RGB16") << QImage::Format_RGB16;
        QTest::newRow("Grayscale8") << QImage::Format_Grayscale8;
    }
    void otherFormatsConverted() {
        QFETCH(QImage::Format, format);
        QRandomGenerator random(11);
        const QImage original =
            RandomImage(random, 150, 9).convertToFormat(format); // wide enough for the fast path
        QImage image = original;
        SmoothBitmap(image);
        QCOMPARE(image.format(), QImage::Format_BGR888);
        QImage expected = original.convertToFormat(QImage::Format_BGR888);
        SmoothBitmap(expected);
        COMPARE_PIXELS(image, expected);
        COMPARE_PIXELS(image, Reference(original));
    }

    void nullImageLeftAlone() {
        QImage image;
        SmoothBitmap(image);
        QVERIFY(image.isNull());
    }

    // Raw rows: nothing outside the width is touched, and the row pitch may exceed the pixels.
    void rawBufferLeavesPaddingAlone() {
        const int width = 200, height = 5;
        const qsizetype pitch = 3 * width + 7;
        std::vector<std::uint8_t> pixels(std::size_t(pitch * height), 0xEE);
        QRandomGenerator random(5);
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < 3 * width; ++i)
                pixels[std::size_t(y * pitch + i)] = std::uint8_t(random.bounded(256));
        }
        std::vector<std::uint8_t> expected = pixels;
        ReferenceSmooth(expected.data(), width, height, pitch);
        SmoothBitmap(pixels.data(), width, height, pitch);
        QVERIFY(pixels == expected);
        for (int y = 0; y < height; ++y) {
            for (qsizetype i = 3 * width; i < pitch; ++i)
                QCOMPARE(int(pixels[std::size_t(y * pitch + i)]), 0xEE);
        }
    }
};

QTEST_MAIN(TestBackdrop)
#include "tst_backdrop.moc"
