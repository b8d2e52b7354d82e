// The scene file: one collage page (background, page size, and its photo, text and
// clipart objects in drawing order) as an XML document, in normal mode or in template
// mode, where photos are stored and restored as empty slots.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>

class SceneGraph;

class KESTRUNE_EXPORT XMLLoader {
public:
    XMLLoader() = delete;

    // Reads the whole file first and replaces the scene's content only when all of it
    // was read: a file that can't be read, is not XML, has no "SceneGraph" root or
    // lacks a required attribute leaves the open scene as it was, shows "Load XML
    // file <path> failed" and returns false. Nothing read marks the scene modified.
    static bool LoadScene(SceneGraph* scene, const QString& path, bool asTemplate);
    // The same without the message box: the reason (path, line, what is wrong) in *error.
    static bool LoadScene(SceneGraph* scene, const QString& path, bool asTemplate, QString* error);

    // Writes the scene and replaces the file atomically (a failed write keeps the old
    // file); shows "Save XML file <path> failed" and returns false when it can't.
    static bool SaveScene(SceneGraph* scene, const QString& path, bool asTemplate);
    static bool SaveScene(SceneGraph* scene, const QString& path, bool asTemplate, QString* error);

    // The document SaveScene writes, as bytes.
    static QByteArray SceneToXml(SceneGraph* scene, bool asTemplate);

    // Scene files larger than this are refused before they are read.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    // A file with more objects than this is refused: every object holds a picture.
    static constexpr int kMaxObjects = 10000;
};
