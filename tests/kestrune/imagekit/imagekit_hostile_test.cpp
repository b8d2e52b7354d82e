// Files that lie: headers claiming far more pixels than their bytes can make, files cut
// while they are read, names that are no regular files, and sizes whose products do
// not fit. Each is refused quickly with a message, or read as far as it honestly goes.
#include "imagekit/codec.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;

constexpr auto kCutterType = static_cast<ImageType>(901);

// "CUTTER": cuts the file named by s_path to nothing while it decodes, then reads every
// byte it was given. A file mapped into memory ends the process at that read.
class CutterCodec final : public ImageCodec {
public:
    ImageType type() const override { return kCutterType; }
    QString name() const override { return QStringLiteral("CUTTER"); }
    QStringList extensions() const override { return {QStringLiteral("cutter")}; }
    bool sniff(QByteArrayView head, const QString&) const override { return head.startsWith("CUTTER"); }
    bool readInfo(QByteArrayView, ImageInfo& info, QString&) const override
    {
        info.size = QSize(1, 1);
        return true;
    }
    bool decode(QByteArrayView data, const CodecRequest&, CodecResult& out, QString& error) const override
    {
        if (!QFile::resize(s_path, 0)) {
            error = QStringLiteral("cannot cut");
            return false;
        }
        unsigned sum = 0;
        for (char c : data) sum += static_cast<unsigned char>(c);
        out.image = QImage(1, 1, QImage::Format_RGB32);
        out.image.fill(qRgb(int(sum & 0xFF), 0, 0));
        return true;
    }
    static inline QString s_path;
};
KESTRUNE_REGISTER_CODEC(CutterCodec)

void Put16le(QByteArray& b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void Put32le(QByteArray& b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void Put16be(QByteArray& b, int at, quint16 v) { qToBigEndian<quint16>(v, b.data() + at); }

// 66 bytes: an 8-bit RLE BMP of 16384 x 16384 whose data is a line end and the end.
QByteArray TinyRleBmp()
{
    QByteArray b(66, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32le(b, 2, 66);
    Put32le(b, 10, 62);
    Put32le(b, 14, 40);
    Put32le(b, 18, 16384);
    Put32le(b, 22, 16384);
    Put16le(b, 26, 1);
    Put16le(b, 28, 8);
    Put32le(b, 30, 1);  // RLE8
    Put32le(b, 46, 2);  // two colours
    Put32le(b, 58, 0x00FFFFFF);
    b[62] = 0;
    b[63] = 0;  // end of line
    b[64] = 0;
    b[65] = 1;  // end of picture
    return b;
}

// 22 bytes: a grey RLE TGA of 16384 x 16384, two runs of 128.
QByteArray TinyRleTga()
{
    QByteArray b(22, '\0');
    b[2] = 11;
    Put16le(b, 12, 16384);
    Put16le(b, 14, 16384);
    b[16] = 8;
    b[18] = char(0xFF);
    b[19] = 0x40;
    b[20] = char(0xFF);
    b[21] = 0x40;
    return b;
}

// 650 bytes: an 8-bit PCX of 16384 x 16384 with 261 runs of 63 bytes.
QByteArray TinyPcx()
{
    QByteArray b(650, '\0');
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Put16le(b, 8, 16383);
    Put16le(b, 10, 16383);
    b[65] = 1;
    Put16le(b, 66, 16384);
    for (int i = 128; i + 1 < b.size(); i += 2) {
        b[i] = char(0xFF);
        b[i + 1] = 0x22;
    }
    return b;
}

// A real GIF of the frame size, written by the kit, with its screen made the screen
// size and its frame descriptor the frame size.
QByteArray PatchedGif(int screenW, int screenH, int frameW, int frameH)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    QByteArray b;
    EXPECT_TRUE(EncodeImageData(image, ImageType::Gif, b));
    Put16le(b, 6, quint16(screenW));
    Put16le(b, 8, quint16(screenH));
    // Past the global colour table and any extensions to the image descriptor.
    qsizetype at = 13 + ((uchar(b[10]) & 0x80) ? 3 * (2 << (uchar(b[10]) & 7)) : 0);
    while (at < b.size() && uchar(b[at]) == 0x21) {
        at += 2;
        while (at < b.size() && uchar(b[at]) != 0) at += uchar(b[at]) + 1;
        ++at;
    }
    EXPECT_EQ(uchar(b[at]), 0x2C);
    Put16le(b, int(at + 5), quint16(frameW));
    Put16le(b, int(at + 7), quint16(frameH));
    return b;
}

// A small real JPEG (baseline or progressive as the writer makes it) with its frame
// header patched to the size.
QByteArray PatchedJpeg(int width, int height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    EXPECT_TRUE(EncodeImageData(image, ImageType::Jpg, bytes));
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const uchar m = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
            Put16be(bytes, int(i + 5), quint16(height));
            Put16be(bytes, int(i + 7), quint16(width));
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

TEST(HostileFiles, TinyFilesClaimingHugeSizesAreRefused)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"66-byte RLE BMP", TinyRleBmp()},
        {"22-byte RLE TGA", TinyRleTga()},
        {"650-byte PCX", TinyPcx()},
        {"GIF of a few bytes", PatchedGif(16384, 16384, 16384, 16384)},
        {"GIF screen far beyond its frame", PatchedGif(16384, 16384, 20, 20)},
        {"JPEG patched to 16000 x 16000", PatchedJpeg(16000, 16000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(DetectImageType(c.bytes), ImageType::Unknown);
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("x"));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QLatin1String("more than")) || r.error.contains(QLatin1String("far larger")))
            << qPrintable(r.error);
        DecodeRequest fitted;
        fitted.atLeast = QSize(200, 200);
        EXPECT_FALSE(DecodeImageData(c.bytes, fitted, QStringLiteral("x")).ok());
    }
}

TEST(HostileFiles, HonestSmallVersionsStillDecode)
{
    // The same shapes at sizes their bytes can make: the bounds refuse only lies.
    DecodeResult gif = DecodeImageData(PatchedGif(20, 20, 20, 20));
    EXPECT_TRUE(gif.ok()) << qPrintable(gif.error);
    // A screen up to four times what the frame reaches is drawn as it is.
    gif = DecodeImageData(PatchedGif(40, 40, 20, 20));
    ASSERT_TRUE(gif.ok()) << qPrintable(gif.error);
    EXPECT_EQ(gif.image.size(), QSize(40, 40));

    QByteArray tga = TinyRleTga();
    Put16le(tga, 12, 16);
    Put16le(tga, 14, 16);
    const DecodeResult t = DecodeImageData(tga);
    ASSERT_TRUE(t.ok()) << qPrintable(t.error);
    EXPECT_EQ(t.image.size(), QSize(16, 16));

    QByteArray bmp = TinyRleBmp();
    Put32le(bmp, 18, 255);
    Put32le(bmp, 22, 2);
    const DecodeResult b = DecodeImageData(bmp);
    ASSERT_TRUE(b.ok()) << qPrintable(b.error);

    const DecodeResult j = DecodeImageData(PatchedJpeg(16, 16));
    ASSERT_TRUE(j.ok()) << qPrintable(j.error);
    // The library's memory budget follows the pixel limit without starving a small picture.
    DecodeRequest exact;
    exact.maxPixels = 16 * 16;
    EXPECT_TRUE(DecodeImageData(PatchedJpeg(16, 16), exact).ok());
}

TEST(HostileFiles, AFileCutWhileItIsDecodedIsReadNotMapped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CutterCodec::s_path = dir.filePath(QStringLiteral("cut.cutter"));
    QFile file(CutterCodec::s_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes("CUTTER");
    bytes.append(QByteArray(256 * 1024, 'x'));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const DecodeResult r = DecodeImageFile(CutterCodec::s_path);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_EQ(QFileInfo(CutterCodec::s_path).size(), 0);
}

TEST(HostileFiles, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("x.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ImageInfo info;
    QString error;
    EXPECT_FALSE(ReadImageInfo(fifo, info, &error));
    EXPECT_TRUE(error.contains(QLatin1String("not a regular file"))) << qPrintable(error);
    const DecodeResult r = DecodeImageFile(fifo);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QLatin1String("not a regular file"))) << qPrintable(r.error);
    EXPECT_FALSE(DecodeImageFitted(fifo, QSize(10, 10)).ok());
    EXPECT_FALSE(DecodeImageFile(dir.path()).ok());
}

TEST(HostileFiles, FilesBeyondTheSizeLimitAreRefused)
{
    // The limit follows the pixel limit: 8 bytes a pixel and a megabyte for headers.
    const qint64 saved = PixelLimit();
    SetPixelLimit(1024);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.bmp"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(EncodeImageFile(image, path));
    ASSERT_TRUE(DecodeImageFile(path).ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.write(QByteArray(8 * 1024 + (1 << 20), '\0')) > 0);
    file.close();
    const DecodeResult r = DecodeImageFile(path);
    SetPixelLimit(saved);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QLatin1String("larger than"))) << qPrintable(r.error);
    // Information comes from the start of the file and needs no more.
    ImageInfo info;
    EXPECT_TRUE(ReadImageInfo(path, info));
    EXPECT_EQ(info.size, QSize(4, 4));
}

TEST(HostileFiles, IconSizesNearTwoToTheThirtyTwoDoNotOverflow)
{
    // 55 bytes: one PNG entry whose header claims 0xFFFFFFF0 x 0xFFFFFFF0.
    QByteArray b(55, '\0');
    Put16le(b, 2, 1);
    Put16le(b, 4, 1);
    Put16le(b, 6 + 4, 1);
    Put16le(b, 6 + 6, 32);
    Put32le(b, 6 + 8, 33);
    Put32le(b, 6 + 12, 22);
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    for (int i = 0; i < 16; ++i) b[22 + i] = png[i];
    qToBigEndian<quint32>(0xFFFFFFF0u, b.data() + 38);
    qToBigEndian<quint32>(0xFFFFFFF0u, b.data() + 42);
    b[46] = 8;
    b[47] = 6;
    const DecodeResult r = DecodeImageData(b, {}, QStringLiteral("x.ico"));
    EXPECT_FALSE(r.ok());
}

TEST(HostileFiles, MetafilesAreRecognisedButNotReadable)
{
    EXPECT_FALSE(CanReadImageType(ImageType::Wmf));
    EXPECT_TRUE(CanReadImageType(ImageType::Png));
    EXPECT_TRUE(CanReadImageType(ImageType::Ico));
}

TEST(HostileFiles, CursorsAreWrittenAsCursors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgba(200, 10, 10, 255));
    struct Case {
        const char* name;
        int kind;
        int word5, word6;  // planes and bits for an icon, the hot spot for a cursor
    };
    const Case cases[] = {{"pointer.cur", 2, 0, 0}, {"POINTER.CUR", 2, 0, 0}, {"app.ico", 1, 1, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(EncodeImageFile(image, path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_GE(bytes.size(), 22);
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 2), c.kind);
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6 + 4), c.word5);
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6 + 6), c.word6);
        const DecodeResult r = DecodeImageFile(path);
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.image.pixel(3, 3), qRgba(200, 10, 10, 255));
    }
}

} // namespace
