// "kestrune render": draws a scene file (or a scene saved as a template) into a
// picture, the page as the release rendering draws it.
#pragma once

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QSize>
#include <QtCore/QStringList>

class SceneGraph;

// args: the words after "render" (SCENE OUT [--size WxH] [--quality Q] [--template]).
// Returns the exit status: 0 written, 1 the scene could not be read or drawn or the
// picture not written, 2 wrong arguments. Messages go to standard error.
int KestruneRenderCommand(const QStringList& args);

// "WxH" with 1 to 99999 each, as --size takes it; false for anything else.
bool ParseSizeArgument(const QString& text, QSize& size);

// The scene drawn in release mode at zoom into an opaque white width x height picture,
// written to out in type; false with the reason (the page too large, no memory, the write).
bool RenderSceneToFile(SceneGraph& graph, float zoom, int width, int height, const QString& out, kestrune::ImageType type,
                       int quality, QString* error);
