// The default text format record.
#include "kestrune/scene/textinfo.h"

// Resets the record to its value-initialised state first, so any field not set below keeps that
// default.
void InitTextInfo(tagCxTextInfo* info)
{
    if (!info) return;
    *info = tagCxTextInfo();
    info->text = QStringLiteral("Photo Description");
    // Negative, so MakeFont reads it as a 36-pixel character height, not a cell height.
    info->font.lfHeight = -36;
    info->font.lfWeight = 400;
    info->font.lfCharSet = 238;
    info->font.lfQuality = 2;
    info->font.lfFaceName = QStringLiteral("Tahoma");
    info->fcolor = kestrune::MakeColorRef(0, 0, 0);
    // 1 centres each line horizontally through LineAlignment.
    info->align = 1;
    // Zero leaves bcolor unused, since the background is filled only when opaque is set.
    info->opaque = 0;
    info->bcolor = kestrune::MakeColorRef(192, 192, 192);
}

tagCxTextInfo DefaultTextInfo()
{
    tagCxTextInfo info;
    InitTextInfo(&info);
    return info;
}
