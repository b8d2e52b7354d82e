// The text format record: the text, its logical font, colours, line alignment and
// the optional box behind it. Text objects carry one; the preferences hold the
// default one; records are copied whole between objects.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/imagekit/kimage.h"

#include <QtCore/QString>

// A logical font as the stored records describe it (the platform's logical-font
// fields, in their order). Heights below zero are character heights in pixels.
struct KLogFont {
    qint32 lfHeight = 0;
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0;
    qint32 lfOrientation = 0;
    qint32 lfWeight = 0;
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 0;
    quint8 lfOutPrecision = 0;
    quint8 lfClipPrecision = 0;
    quint8 lfQuality = 0;
    quint8 lfPitchAndFamily = 0;
    QString lfFaceName;  // at most kFaceNameMax characters

    static constexpr int kFaceNameMax = 31;
    bool operator==(const KLogFont&) const = default;
};

struct tagCxTextInfo {
    // Lines are separated by line breaks; writers cut it at kTextMax characters.
    QString text;
    KLogFont font;
    kestrune::ColorRef fcolor = 0;  // text colour
    qint32 align = 0;               // 0 left, 1 centre, 2 right
    quint8 opaque = 0;              // draw the box behind the text
    kestrune::ColorRef bcolor = 0;  // colour of the box
    float opacity = 0.0f;           // 0.0 to 1.0; stored and copied, not drawn
    quint8 b_outline = 0;           // outline width of the box; stored and copied, not drawn
    quint8 radius = 0;              // rounding of the box's corners in per cent, 0 to 50

    static constexpr int kTextMax = 4095;
    bool operator==(const tagCxTextInfo&) const = default;
};

// Fills the record with the default text format: "Photo Description" in 36-pixel
// "Tahoma", weight 400, character set 238, quality 2, black, centred, no box, box
// colour silver (192, 192, 192); everything else zero.
KESTRUNE_EXPORT void InitTextInfo(tagCxTextInfo* info);
// The default text format as a value.
KESTRUNE_EXPORT tagCxTextInfo DefaultTextInfo();
