// One page made from a template and photos, start to end: the template loaded as the
// album wizard loads it (a scene file with its photos as empty slots, or a template
// file), the page scaled to a size, the slots filled by the wizard, the page drawn in
// release mode and written as a picture. For the command line's album and for
// wallpapers made as collages; it touches no user-interface object, so it may run off
// the user-interface thread (one page at a time: the wizard's shuffle draws from the
// process-wide generator).
#pragma once

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/kestrune_global.h"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

class SceneGraph;

namespace kestrune {

struct KESTRUNE_EXPORT AlbumPage {
    QString templatePath;  // a scene file or a template file
    QStringList photos;    // in the wizard's order before its shuffle; slots beyond them repeat them
    QSize size;            // pixels; invalid: the template's own page
    QString output;        // the picture to write, replaced whole; its extension names the type
    int quality = 90;
};

enum class AlbumPageError {
    None,
    Template,  // the template could not be read
    PageSize,  // the page has no pixels, or too many to make
    Write,     // drawing or writing the picture failed
};

// Makes the page; false with the reason (and its kind when kind is given).
KESTRUNE_EXPORT bool MakeAlbumPage(const AlbumPage& page, QString* why, AlbumPageError* kind = nullptr);

// The scene drawn in release mode at zoom into an opaque white width x height picture,
// written to out in type (replaced whole); false with the reason.
KESTRUNE_EXPORT bool RenderSceneToImageFile(SceneGraph& graph, float zoom, int width, int height, const QString& out,
                                            ImageType type, int quality, QString* error);

} // namespace kestrune
