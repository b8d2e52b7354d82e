// The picture file type table and its look-ups. The order of the rows is part of
// the interface: dialogs report the chosen filter by position.
#include "kestrune/imagekit/supportformat.h"

#include "kestrune/base/trace.h"

namespace kestrune {

// Dialog positions count only the rows enabled for the mode in use, so inserting, removing or
// reordering a row shifts every position after it. The first row, type -1, joins all the patterns
// of the other rows.
const DocType doctypes[kDocTypeCount] = {
    {-1, 1, 1, u"Supported files",
     u"*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;*.j2c;*.jpc;"
     u"*.pgx;*.pnm;*.pgm;*.ppm;*.ras"},
    {1, 1, 1, u"BMP files", u"*.bmp"},
    {2, 1, 1, u"GIF files", u"*.gif"},
    {3, 1, 1, u"JPG files", u"*.jpg;*.jpeg"},
    {4, 1, 1, u"PNG files", u"*.png"},
    {5, 1, 1, u"ICO CUR files", u"*.ico;*.cur"},
    {6, 1, 1, u"TIF files", u"*.tif;*.tiff"},
    {7, 1, 1, u"TGA files", u"*.tga"},
    {8, 1, 1, u"PCX files", u"*.pcx"},
    {9, 1, 1, u"WBMP files", u"*.wbmp"},
    {10, 1, 0, u"WMF EMF files", u"*.wmf;*.emf"},
    {11, 1, 1, u"JP2 files", u"*.j2k;*.jp2"},
    {12, 1, 1, u"JPC files", u"*.j2c;*.jpc"},
    {13, 1, 1, u"PGX files", u"*.pgx"},
    // Sun raster before PNM: the positions of these two rows are what callers stored.
    {15, 1, 1, u"RAS files", u"*.ras"},
    {14, 1, 1, u"PNM files", u"*.pnm;*.pgm;*.ppm"},
};

namespace {

// A nonzero mode selects the readable column and zero selects the writable one.
bool Enabled(const DocType& row, int mode)
{
    return mode ? row.readable != 0 : row.writable != 0;
}

// Returns the first row whose type matches, in table order, whatever the mode.
const DocType* FirstOfType(int type)
{
    for (const DocType& row : doctypes) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

QString Text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

// Skipped rows do not advance the position, so one type can have different indices in the two
// modes. Where the WMF EMF row is disabled, the JP2 row moves from position 11 to 10.
int GetIndexFromType(int type, int mode)
{
    int position = 0;
    for (const DocType& row : doctypes) {
        if (!Enabled(row, mode)) continue;
        if (row.type == type) return position;
        ++position;
    }
    return -1;
}

// The inverse of GetIndexFromType; an out-of-range position is traced and gives -1.
int GetTypeFromIndex(int index, int mode)
{
    int position = 0;
    for (const DocType& row : doctypes) {
        if (!Enabled(row, mode)) continue;
        if (position == index) return row.type;
        ++position;
    }
    KTRACE() << "GetTypeFromIndex: no filter at position" << index << "for mode" << mode;
    return -1;
}

QString GetExtFromType(int type)
{
    const DocType* row = FirstOfType(type);
    return row ? Text(row->patterns) : QString();
}

QString GetDescFromType(int type)
{
    const DocType* row = FirstOfType(type);
    return row ? Text(row->description) : QString();
}

// Returns the row's writable value, or 0 for an unknown type.
int GetWritableType(int type)
{
    const DocType* row = FirstOfType(type);
    return row ? row->writable : 0;
}

// Each enabled row adds its description, a NUL, its patterns and another NUL.
QString GetFileTypes(int mode)
{
    QString out;
    for (const DocType& row : doctypes) {
        if (!Enabled(row, mode)) continue;
        out += Text(row.description);
        out += QChar(u'\0');
        out += Text(row.patterns);
        out += QChar(u'\0');
    }
    return out;
}

// Each enabled row becomes one entry such as "JPG files (*.jpg *.jpeg)", with semicolons turned
// into spaces.
QStringList GetFileTypeFilters(int mode)
{
    QStringList out;
    for (const DocType& row : doctypes) {
        if (!Enabled(row, mode)) continue;
        out.append(Text(row.description) + QStringLiteral(" (") + Text(row.patterns).replace(u';', u' ') + u')');
    }
    return out;
}

} // namespace kestrune
