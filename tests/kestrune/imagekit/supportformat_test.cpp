// The picture file type table: its rows exactly, the position look-ups in both
// modes (WMF missing when saving, RAS before PNM), and the two filter list forms.
#include "kestrune/imagekit/supportformat.h"

#include "kestrune/imagekit/imagekit.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune;

// Each row of doctypes is compared field by field against the table below. description and
// patterns are read with QString::fromUtf16 and no length, so both must end in a zero.
TEST(SupportFormat, TableRowsInOrder)
{
    struct Row {
        int type;
        int readable;
        int writable;
        const char* description;
        const char* patterns;
    };
    // The first row, type -1, is the "all supported" entry. The last two rows are RAS (15) before
    // PNM (14), so from the 14th position on a row's position and its type differ.
    const Row expected[] = {
        {-1, 1, 1, "Supported files",
         "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;*.j2c;*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras"},
        {1, 1, 1, "BMP files", "*.bmp"},
        {2, 1, 1, "GIF files", "*.gif"},
        {3, 1, 1, "JPG files", "*.jpg;*.jpeg"},
        {4, 1, 1, "PNG files", "*.png"},
        {5, 1, 1, "ICO CUR files", "*.ico;*.cur"},
        {6, 1, 1, "TIF files", "*.tif;*.tiff"},
        {7, 1, 1, "TGA files", "*.tga"},
        {8, 1, 1, "PCX files", "*.pcx"},
        {9, 1, 1, "WBMP files", "*.wbmp"},
        {10, 1, 0, "WMF EMF files", "*.wmf;*.emf"},
        {11, 1, 1, "JP2 files", "*.j2k;*.jp2"},
        {12, 1, 1, "JPC files", "*.j2c;*.jpc"},
        {13, 1, 1, "PGX files", "*.pgx"},
        {15, 1, 1, "RAS files", "*.ras"},
        {14, 1, 1, "PNM files", "*.pnm;*.pgm;*.ppm"},
    };
    // Ties this list to kDocTypeCount at compile time: a row added or removed fails the build
    // until the expectations are updated too.
    static_assert(std::size(expected) == kDocTypeCount);
    for (int i = 0; i < kDocTypeCount; ++i) {
        const DocType& row = doctypes[i];
        EXPECT_EQ(row.type, expected[i].type) << i;
        EXPECT_EQ(row.readable, expected[i].readable) << i;
        EXPECT_EQ(row.writable, expected[i].writable) << i;
        EXPECT_EQ(QString::fromUtf16(row.description), QLatin1String(expected[i].description)) << i;
        EXPECT_EQ(QString::fromUtf16(row.patterns), QLatin1String(expected[i].patterns)) << i;
    }
    // "*.jbg" is listed among all supported types but has no row of its own.
    for (int i = 1; i < kDocTypeCount; ++i) EXPECT_FALSE(QString::fromUtf16(doctypes[i].patterns).contains(u"jbg")) << i;
    // The numbers are the image kit's.
    EXPECT_EQ(doctypes[9].type, int(ImageType::Wbmp));
    // Positions 13 to 15 hold PGX, RAS and PNM, and their type numbers must equal the image kit's
    // ImageType values.
    EXPECT_EQ(doctypes[13].type, int(ImageType::Pgx));
    EXPECT_EQ(doctypes[14].type, int(ImageType::Ras));
    EXPECT_EQ(doctypes[15].type, int(ImageType::Pnm));
}

// Mode 1 counts every row, as for opening. Mode 0 counts only writable rows, as for saving, so the
// WMF row is skipped. Type 11 is at position 11 when opening and at 10 when saving, and WMF (10)
// has no save position (-1). RAS (15) is at 14 and 13, PNM (14) at 15 and 14. Types 0 and 99 are
// in no row.
TEST(SupportFormat, IndexFromType)
{
    struct Case {
        int type;
        int mode;
        int index;
    };
    const Case cases[] = {
        {3, 1, 3},   {11, 0, 10}, {10, 0, -1}, {10, 1, 10}, {11, 1, 11}, {-1, 1, 0}, {-1, 0, 0},
        {1, 0, 1},   {15, 1, 14}, {14, 1, 15}, {15, 0, 13}, {14, 0, 14}, {0, 1, -1}, {99, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetIndexFromType(c.type, c.mode), c.index) << c.type << " mode " << c.mode;
}

// The inverse look-up: the save list has positions 0 to 14 and the open list 0 to 15. Anything
// outside, negative or beyond the end, gives -1.
TEST(SupportFormat, TypeFromIndex)
{
    struct Case {
        int index;
        int mode;
        int type;
    };
    const Case cases[] = {
        {14, 1, 15}, {15, 1, 14}, {0, 1, -1}, {10, 1, 10}, {10, 0, 11}, {13, 0, 15}, {14, 0, 14},
        // No such position: -1, and no crash.
        {15, 0, -1}, {16, 1, -1}, {-1, 1, -1}, {-5, 0, -1}, {1000, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetTypeFromIndex(c.index, c.mode), c.type) << c.index << " mode " << c.mode;

    // Every position maps back to itself in both modes.
    for (int mode : {0, 1}) {
        // Round trip over every position in both modes: 16 when opening, 15 when saving.
        for (int i = 0; i < (mode ? 16 : 15); ++i) EXPECT_EQ(GetIndexFromType(GetTypeFromIndex(i, mode), mode), i) << i;
    }
}

TEST(SupportFormat, RowLookups)
{
    EXPECT_EQ(GetExtFromType(3), QStringLiteral("*.jpg;*.jpeg"));
    // An unknown type gives an empty string, checked both against a null QString and with isEmpty.
    EXPECT_EQ(GetExtFromType(99), QString());
    EXPECT_TRUE(GetExtFromType(99).isEmpty());
    EXPECT_EQ(GetExtFromType(14), QStringLiteral("*.pnm;*.pgm;*.ppm"));
    EXPECT_TRUE(GetExtFromType(-1).startsWith(QStringLiteral("*.bmp;*.gif;")));
    EXPECT_EQ(GetDescFromType(5), QStringLiteral("ICO CUR files"));
    EXPECT_EQ(GetDescFromType(15), QStringLiteral("RAS files"));
    EXPECT_EQ(GetDescFromType(0), QString());
    EXPECT_EQ(GetWritableType(10), 0);
    EXPECT_EQ(GetWritableType(1), 1);
    // The "all supported" row (-1) counts as writable, while an unknown type gives 0, not an error
    // value.
    EXPECT_EQ(GetWritableType(-1), 1);
    EXPECT_EQ(GetWritableType(99), 0);

    // Our own codecs answer to every pattern of their rows.
    for (int row : {9, 13, 14, 15}) {
        // Each pattern, such as "*.pgm", has its leading "*." cut off by mid(2), and
        // ImageTypeFromExtension must map the bare extension to the row's type.
        for (const QString& pattern : QString::fromUtf16(doctypes[row].patterns).split(u';')) {
            EXPECT_EQ(int(ImageTypeFromExtension(pattern.mid(2))), doctypes[row].type) << pattern.toStdString();
        }
    }
}

// Each entry is its description and its patterns, each followed by a NUL. Split on NUL, the 16
// open entries give 32 parts plus an empty one after the final NUL. Entry k has its description at
// part 2k and its patterns at 2k + 1: RAS, the 14th entry, is at 28 and PNM's patterns at 31.
TEST(SupportFormat, FileTypesStringHasNulSeparatedPairs)
{
    const QString save = GetFileTypes(0);
    const QString open = GetFileTypes(1);
    // The save filter list has 15 entries, the open list 16: two NULs per entry.
    EXPECT_EQ(save.count(QChar(u'\0')), 2 * 15);
    EXPECT_EQ(open.count(QChar(u'\0')), 2 * 16);
    EXPECT_TRUE(save.endsWith(QChar(u'\0')));
    const QStringList parts = open.split(QChar(u'\0'));
    ASSERT_EQ(parts.size(), 33);  // the final NUL leaves one empty part
    EXPECT_EQ(parts[0], QStringLiteral("Supported files"));
    EXPECT_EQ(parts[2], QStringLiteral("BMP files"));
    EXPECT_EQ(parts[3], QStringLiteral("*.bmp"));
    EXPECT_EQ(parts[20], QStringLiteral("WMF EMF files"));
    EXPECT_EQ(parts[28], QStringLiteral("RAS files"));
    EXPECT_EQ(parts[31], QStringLiteral("*.pnm;*.pgm;*.ppm"));
    EXPECT_TRUE(parts[32].isEmpty());
    // Without the WMF row, the save list runs straight from PCX and WBMP on to JP2, which the
    // final check pins down.
    EXPECT_FALSE(save.contains(QStringLiteral("WMF")));
    EXPECT_TRUE(save.startsWith(QStringLiteral("Supported files") + QChar(u'\0') + QStringLiteral("*.bmp;*.gif;")));
    EXPECT_TRUE(save.contains(QStringLiteral("PCX files") + QChar(u'\0') + QStringLiteral("*.pcx") + QChar(u'\0') +
                              QStringLiteral("WBMP files") + QChar(u'\0') + QStringLiteral("*.wbmp") + QChar(u'\0') +
                              QStringLiteral("JP2 files")));
}

// The Qt filter form is "Description (patterns)", with the ';' separators turned into spaces.
// Indices equal table positions, so save[10] is JP2 because WMF has no save position.
TEST(SupportFormat, QtFiltersInTableOrder)
{
    const QStringList open = GetFileTypeFilters(1);
    const QStringList save = GetFileTypeFilters(0);
    ASSERT_EQ(open.size(), 16);
    ASSERT_EQ(save.size(), 15);
    EXPECT_EQ(open[1], QStringLiteral("BMP files (*.bmp)"));
    EXPECT_EQ(open[3], QStringLiteral("JPG files (*.jpg *.jpeg)"));
    EXPECT_EQ(open[10], QStringLiteral("WMF EMF files (*.wmf *.emf)"));
    EXPECT_EQ(open[14], QStringLiteral("RAS files (*.ras)"));
    EXPECT_EQ(open[15], QStringLiteral("PNM files (*.pnm *.pgm *.ppm)"));
    EXPECT_EQ(save[10], QStringLiteral("JP2 files (*.j2k *.jp2)"));
    EXPECT_TRUE(open[0].startsWith(QStringLiteral("Supported files (*.bmp *.gif *.jpg ")));
    EXPECT_TRUE(open[0].endsWith(QStringLiteral(" *.ppm *.ras)")));
    // Each filter's position gives its row's type, as the dialog maps it back.
    for (int i = 1; i < save.size(); ++i) EXPECT_TRUE(save[i].startsWith(GetDescFromType(GetTypeFromIndex(i, 0)))) << i;
}

// The MIME type must match exactly: a different case gives -1 and leaves the type untouched, while
// a match returns a value of at least 0 and sets the type.
TEST(SupportFormat, EncoderLookupIsExact)
{
    kestrune::ImageType type = kestrune::ImageType::Unknown;
    EXPECT_GE(GetEncoderClsid(QStringLiteral("image/jpeg"), type), 0);
    EXPECT_EQ(type, kestrune::ImageType::Jpg);
    type = kestrune::ImageType::Unknown;
    EXPECT_EQ(GetEncoderClsid(QStringLiteral("image/JPEG"), type), -1);
    EXPECT_EQ(type, kestrune::ImageType::Unknown);
}

} // namespace
