// Scaled decoding with the rows reduced as they are decoded: the area scaler against an
// exact area average, and the kit's streamed decode against the whole picture decoded
// and then reduced (lossless types within one level, JPEG within what its DCT scaling
// changes), with orientation, regions, damaged files and the pixel limit.
#include "kestrune/imagekit/imagekit.h"
#include "imagekit/areascaler.h"
#include "imagekit_jpeg_util.h"
#include "private_environment.h"

#include <QtCore/QFile>

#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace kestrune;
using kestrune::imagekit::AreaScaler;
using kestrune::jpegtest::Encoded;
using kestrune::jpegtest::Quadrants;

// The exact area average of premultiplied ARGB pixels (double precision): output pixel
// (x, y) covers source [x*sw/dw, (x+1)*sw/dw) x [y*sh/dh, (y+1)*sh/dh).
QImage ExactReduce(const QImage& source, QSize target)
{
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height(), dw = target.width(), dh = target.height();
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    auto spans = [](int i, int len, int n) {
        std::vector<std::pair<int, double>> s;
        const double begin = double(i) * len / n, end = double(i + 1) * len / n;
        for (int j = int(std::floor(begin)); j < len && j < end; ++j) {
            const double overlap = std::min(end, double(j + 1)) - std::max(begin, double(j));
            if (overlap > 0) s.emplace_back(j, overlap / (end - begin));
        }
        return s;
    };
    for (int y = 0; y < dh; ++y) {
        const auto rows = spans(y, sh, dh);
        for (int x = 0; x < dw; ++x) {
            double c[4] = {0, 0, 0, 0};
            for (const auto& [j, wy] : rows) {
                for (const auto& [i, wx] : spans(x, sw, dw)) {
                    const QRgb p = src.pixel(i, j);
                    const int ch[4] = {qAlpha(p), qRed(p), qGreen(p), qBlue(p)};
                    for (int k = 0; k < 4; ++k) c[k] += wx * wy * ch[k];
                }
            }
            out.setPixel(x, y, qRgba(int(std::lround(c[1])), int(std::lround(c[2])), int(std::lround(c[3])),
                                     int(std::lround(c[0]))));
        }
    }
    return out;
}

// Largest difference of any channel (alpha too) between two pictures of one size, both
// compared premultiplied.
int MaxDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return 255;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

QImage Noise(QSize size, bool alpha, unsigned seed)
{
    std::mt19937 random(seed);
    QImage img(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const quint32 v = random();
            img.setPixel(x, y, alpha ? v : (v | 0xff000000u));
        }
    }
    return img;
}

// Something like a photo: smooth gradients and a few sharp edges, which JPEG keeps well.
QImage PhotoLike(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            img.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x + y) % 256 > 128 ? 200 : 60));
        }
    }
    QPainter p(&img);
    p.fillRect(QRect(size.width() / 5, size.height() / 4, size.width() / 3, size.height() / 3), QColor(250, 250, 30));
    return img;
}

QImage Scaled(const QImage& source, QSize target, bool alpha, int* rowsEmitted = nullptr)
{
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    int next = 0;
    AreaScaler scaler(source.size(), target, alpha, [&](int y, const quint32* row) {
        EXPECT_EQ(y, next++) << "rows come in order";
        std::memcpy(out.scanLine(y), row, size_t(target.width()) * 4);
        return true;
    });
    const QImage src = source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) scaler.Push(reinterpret_cast<const quint32*>(src.constScanLine(y)));
    EXPECT_TRUE(scaler.Done());
    if (rowsEmitted) *rowsEmitted = next;
    return out;
}

QByteArray Png(const QImage& img)
{
    QByteArray out;
    QString error;
    EXPECT_TRUE(EncodeImageData(img, ImageType::Png, out, {}, &error)) << error.toStdString();
    return out;
}

ScaleRequest Sized(QSize size)
{
    ScaleRequest request;
    request.size = size;
    return request;
}

DecodeResult Streamed(const QByteArray& data, QSize size, QRect region = {}, qint64 maxPixels = 0)
{
    ScaleRequest request;
    request.size = size;
    request.region = region;
    request.maxPixels = maxPixels;
    return DecodeImageDataScaled(data, request, QStringLiteral("picture"));
}

TEST(AreaScaler, EqualsTheExactAreaAverageWithinOneLevel)
{
    struct Case {
        QSize source, target;
        bool alpha;
    };
    const Case cases[] = {
        {{7, 5}, {3, 2}, false},      // factors that divide nothing
        {{97, 61}, {10, 7}, false},
        {{1, 37}, {1, 5}, false},     // one column
        {{41, 1}, {6, 1}, false},     // one row
        {{13, 11}, {13, 4}, false},   // reduced one way only
        {{64, 48}, {64, 48}, false},  // no reduction at all
        {{50, 30}, {1, 1}, false},    // everything into one pixel
        {{33, 29}, {8, 9}, true},     // premultiplied alpha averaged with the colour
        {{20, 20}, {7, 3}, true},
    };
    for (const Case& c : cases) {
        const QImage source = Noise(c.source, c.alpha, unsigned(c.source.width() * 31 + c.target.width()));
        int rows = 0;
        const QImage ours = Scaled(source, c.target, c.alpha, &rows);
        EXPECT_EQ(rows, c.target.height());
        EXPECT_LE(MaxDifference(ours, ExactReduce(source, c.target)), 1)
            << c.source.width() << " x " << c.source.height() << " to " << c.target.width() << " x " << c.target.height();
    }
}

TEST(AreaScaler, AFlatColourStaysExactlyThatColour)
{
    QImage flat(173, 91, QImage::Format_RGB32);
    flat.fill(qRgb(201, 7, 99));
    const QImage ours = Scaled(flat, QSize(19, 13), false);
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(ours.pixel(x, y), qRgb(201, 7, 99)) << x << ", " << y;
}

TEST(AreaScaler, AnEmitterThatRefusesStopsIt)
{
    const QImage source = Noise(QSize(20, 20), false, 3);
    int emitted = 0;
    AreaScaler scaler(source.size(), QSize(5, 5), false, [&](int, const quint32*) { return ++emitted < 2; });
    bool stopped = false;
    for (int y = 0; y < 20 && !stopped; ++y) stopped = !scaler.Push(reinterpret_cast<const quint32*>(source.constScanLine(y)));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(emitted, 2);
    EXPECT_FALSE(scaler.Done());
}

// A lossless type goes through the codec's whole decode and the same scaler: the result
// is the exact area average of the picture, odd sizes and regions included.
TEST(ImageKitStream, LosslessPicturesEqualTheWholePictureReduced)
{
    struct Case {
        QSize picture, target;
        QRect region;
        bool alpha;
    };
    const Case cases[] = {
        {{200, 150}, {37, 23}, {}, false},
        {{1, 90}, {1, 7}, {}, false},
        {{90, 1}, {11, 1}, {}, false},
        {{120, 80}, {13, 17}, {10, 5, 61, 49}, false},
        {{64, 64}, {9, 9}, {}, true},
    };
    for (const Case& c : cases) {
        const QImage picture = Noise(c.picture, c.alpha, 11);
        const DecodeResult r = Streamed(Png(picture), c.target, c.region);
        // Codecs that decode whole and leave the picture's size and coverage to the kit.
        for (const ImageType type : {ImageType::Bmp, ImageType::Tga, ImageType::Pnm}) {
            if (c.alpha) break;
            QByteArray data;
            QString error;
            ASSERT_TRUE(EncodeImageData(picture, type, data, {}, &error)) << error.toStdString();
            const DecodeResult other = DecodeImageDataScaled(data, [&] {
                ScaleRequest request = Sized(c.target);
                request.region = c.region;
                return request;
            }(), QStringLiteral("x.") + ImageTypeName(type).toLower());
            ASSERT_TRUE(other.ok()) << ImageTypeName(type).toStdString() << ": " << other.error.toStdString();
            EXPECT_EQ(other.image, r.image) << ImageTypeName(type).toStdString();
        }
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.target);
        EXPECT_EQ(r.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QImage part = c.region.isEmpty() ? picture : picture.copy(c.region);
        // Alpha: the un-premultiplied result loses up to a level more where alpha is small.
        EXPECT_LE(MaxDifference(r.image, ExactReduce(part, c.target)), c.alpha ? 2 : 1)
            << c.picture.width() << " x " << c.picture.height() << " to " << c.target.width() << " x " << c.target.height();
        EXPECT_EQ(r.region, c.region.isEmpty() ? QRect(QPoint(0, 0), c.picture) : c.region);
    }
}

// JPEG rows come from a DCT-scaled decode (M/8): compared with the full-size decode
// reduced by exact area averaging, the difference is what the DCT scaling changes, a
// few levels where the picture has edges and almost nothing on average.
TEST(ImageKitJpeg, StreamedScaleIsTheFullDecodeReducedWithinTolerance)
{
    const QByteArray jpeg = Encoded(PhotoLike(QSize(600, 400)));
    const DecodeResult full = DecodeImageData(jpeg);
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    struct Case {
        QSize target;
        QRect region;
    };
    const Case cases[] = {
        {{192, 108}, {}},            // stretched to another shape: 3/8 across, 3/8 down
        {{75, 50}, {}},              // exactly 1/8
        {{599, 399}, {}},            // just under full size: 8/8 and a slight reduction
        {{301, 1}, {}},              // one row
        {{1, 201}, {}},              // one column
        {{90, 70}, {133, 77, 301, 211}},  // a region, columns not on block edges
    };
    for (const Case& c : cases) {
        const DecodeResult r = Streamed(jpeg, c.target, c.region);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_EQ(r.image.size(), c.target);
        const QImage reference = ExactReduce(c.region.isEmpty() ? full.image : full.image.copy(c.region), c.target);
        EXPECT_LE(MeanDifference(r.image, reference), 1.5) << c.target.width() << " x " << c.target.height();
        EXPECT_LE(MaxDifference(r.image, reference), 40) << c.target.width() << " x " << c.target.height() << " mean " << MeanDifference(r.image, reference);
    }
}

// The smallest DCT scale M/8 whose rows reach the size, but never 7/8 (it costs more than
// the full size, whose inverse DCT has SIMD code).
TEST(ImageKitJpeg, StreamedScaleDecodesAtTheSmallestSufficientDctScale)
{
    const QByteArray jpeg = Encoded(PhotoLike(QSize(800, 600)));
    struct Case {
        QSize target, decoded;
    };
    const Case cases[] = {
        {{100, 75}, {100, 75}},    // 1/8 exactly: no reduction after it
        {{192, 108}, {200, 150}},  // 2/8
        {{290, 100}, {300, 225}},  // 3/8: the width decides
        {{100, 420}, {600, 450}},  // 6/8: the height decides
        {{700, 100}, {800, 600}},  // would be 7/8: full size instead
        {{800, 600}, {800, 600}},
    };
    for (const Case& c : cases) {
        ScaledRows about;
        QString error;
        ASSERT_TRUE(DecodeImageDataRows(jpeg, Sized(c.target), [](const ScaledRows&, int, const QRgb*) { return true; },
                                        &about, &error))
            << error.toStdString();
        EXPECT_EQ(about.decoded, c.decoded) << c.target.width() << " x " << c.target.height();
        EXPECT_EQ(about.size, c.target);
    }
}

TEST(ImageKitJpeg, StreamedScaleStandsThePhotoUpright)
{
    const QByteArray plain = Encoded(Quadrants());
    for (int o = 1; o <= 8; ++o) {
        const QByteArray jpeg = kestrune::jpegtest::WithOrientation(plain, o);
        const DecodeResult whole = DecodeImageData(jpeg);
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        const QSize target = whole.image.size() / 4;  // shown orientation
        const DecodeResult r = Streamed(jpeg, target);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.info.orientation, o);
        ASSERT_EQ(r.image.size(), target) << "orientation " << o;
        EXPECT_LE(MeanDifference(r.image, ExactReduce(whole.image, target)), 1.5) << "orientation " << o;
        // Inside each quadrant, away from its edges, the colour is the whole decode's.
        for (const QPoint at : {QPoint(target.width() / 4, target.height() / 4),
                                QPoint(3 * target.width() / 4, 3 * target.height() / 4)}) {
            const QRgb want = whole.image.pixel(at * 4);
            const QRgb got = r.image.pixel(at);
            EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) + std::abs(qBlue(got) - qBlue(want)), 12)
                << "orientation " << o;
        }
    }
}

// A non-interlaced PNG streams its rows; an interlaced one (rows complete only after the
// last pass) is decoded whole first. Both give the exact reduction, and a cut file
// stops with libpng's error.
TEST(ImageKitStream, PngStreamsItsRowsOrDecodesWholeWhenInterlaced)
{
    QFile fixture(testsupport::FixturePath(QStringLiteral("png_interlaced_rgba.png")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray interlaced = fixture.readAll();
    const DecodeResult whole = DecodeImageData(interlaced);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    const QByteArray plain = Png(whole.image);
    for (const QByteArray& data : {interlaced, plain}) {
        const DecodeResult r = Streamed(data, QSize(5, 4));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_LE(MaxDifference(r.image, ExactReduce(whole.image, QSize(5, 4))), 2);
    }
    const QByteArray big = Png(Noise(QSize(300, 200), false, 4));
    const DecodeResult cut = Streamed(big.left(big.size() / 2), QSize(30, 20));
    EXPECT_FALSE(cut.ok());
    EXPECT_FALSE(cut.error.isEmpty());
}

TEST(ImageKitStream, RowsComeInOrderAndATruncatedFileStopsWithTheError)
{
    const QByteArray jpeg = Encoded(PhotoLike(QSize(320, 480)));
    const QSize target(40, 60);
    struct Case {
        qsizetype keep;
        bool ok;
    };
    for (const Case c : {Case{jpeg.size(), true}, Case{jpeg.size() / 2, false}, Case{jpeg.size() - 100, false}}) {
        const QByteArray data = jpeg.left(c.keep);
        int next = 0;
        ScaledRows about;
        QString error;
        const bool ok = DecodeImageDataRows(
            data, Sized(target), [&](const ScaledRows& rows, int y, const QRgb*) {
                EXPECT_EQ(rows.size, target);
                EXPECT_EQ(y, next++);
                return true;
            },
            &about, &error, QStringLiteral("cut.jpg"));
        EXPECT_EQ(ok, c.ok) << c.keep << " bytes: " << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(next, target.height());
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_LT(next, target.height()) << "a cut file never completes its rows";
            EXPECT_TRUE(error.startsWith(QStringLiteral("cut.jpg: JPEG: "))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("truncated"))) << error.toStdString();
        }
        const DecodeResult r = Streamed(data, target);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.image.isNull(), !c.ok);
    }
}

TEST(ImageKitStream, ASinkThatStopsEndsTheDecodeWithAnError)
{
    const QByteArray png = Png(Noise(QSize(60, 60), false, 5));
    int rows = 0;
    QString error;
    EXPECT_FALSE(DecodeImageDataRows(png, Sized(QSize(10, 10)), [&](const ScaledRows&, int, const QRgb*) { return ++rows < 3; },
                                     nullptr, &error, QStringLiteral("p.png")));
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(error.startsWith(QStringLiteral("p.png: PNG: "))) << error.toStdString();
}

TEST(ImageKitStream, ThePixelLimitHoldsForThePictureAndTheResult)
{
    const QByteArray jpeg = Encoded(PhotoLike(QSize(400, 300)));
    const QByteArray png = Png(Noise(QSize(400, 300), false, 9));
    for (const QByteArray& data : {jpeg, png}) {
        int rows = 0;
        QString error;
        ScaleRequest request;
        request.size = QSize(40, 30);
        request.maxPixels = 400 * 300 - 1;
        EXPECT_FALSE(DecodeImageDataRows(data, request, [&](const ScaledRows&, int, const QRgb*) { return ++rows > 0; },
                                         nullptr, &error));
        EXPECT_EQ(rows, 0) << "refused before any row";
        EXPECT_TRUE(error.contains(QStringLiteral("exceeds the limit"))) << error.toStdString();
        // A result larger than the limit is refused too, though the picture passes.
        const DecodeResult big = Streamed(data, QSize(4000, 3000), {}, 400 * 300);
        EXPECT_FALSE(big.ok());
        EXPECT_TRUE(big.error.contains(QStringLiteral("exceeds the limit"))) << big.error.toStdString();
    }
}

TEST(ImageKitStream, KeepingTheShapeFitsTheRegionInsideTheBox)
{
    const QByteArray jpeg = Encoded(PhotoLike(QSize(600, 400)));
    ScaleRequest request;
    request.size = QSize(300, 300);
    request.mode = Qt::KeepAspectRatio;
    DecodeResult r = DecodeImageDataScaled(jpeg, request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(300, 200));
    EXPECT_EQ(r.scaleDenominator, 2);
    request.region = QRect(0, 0, 100, 400);
    r = DecodeImageDataScaled(jpeg, request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(75, 300));
}

TEST(ImageKitStream, ASizeLargerThanThePictureIsASmoothScaleOfIt)
{
    const QImage picture = PhotoLike(QSize(40, 30));
    for (const QByteArray& data : {Png(picture), Encoded(picture)}) {
        const DecodeResult r = Streamed(data, QSize(100, 20));  // wider, lower
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), QSize(100, 20));
        const QImage reference = DecodeImageData(data).image.scaled(100, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(MeanDifference(r.image, reference), 1.0);
        // A region made larger is that region alone.
        const QRect region(7, 5, 10, 12);
        const DecodeResult part = Streamed(data, QSize(30, 30), region);
        ASSERT_TRUE(part.ok()) << part.error.toStdString();
        const QImage partReference = DecodeImageData(data).image.copy(region).scaled(30, 30, Qt::IgnoreAspectRatio,
                                                                                     Qt::SmoothTransformation);
        EXPECT_LE(MeanDifference(part.image, partReference), 1.0);
    }
}

TEST(ImageKitStream, AnEmptySizeOrARegionOutsideIsRefused)
{
    const QByteArray png = Png(Noise(QSize(20, 20), false, 1));
    EXPECT_FALSE(Streamed(png, QSize()).ok());
    EXPECT_FALSE(Streamed(png, QSize(0, 5)).ok());
    const DecodeResult outside = Streamed(png, QSize(5, 5), QRect(40, 40, 10, 10));
    EXPECT_FALSE(outside.ok());
    EXPECT_TRUE(outside.error.contains(QStringLiteral("outside"))) << outside.error.toStdString();
}

} // namespace
