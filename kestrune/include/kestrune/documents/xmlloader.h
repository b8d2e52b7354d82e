// The scene file: one collage page (background, page size, and its photo, text and
// clipart objects in drawing order) as an XML document, in normal mode or in template
// mode, where photos are stored and restored as empty slots. And the template file, a
// smaller document of its own ("TemplateSceneGraph"): the page's pixel size, its photo
// slots (box and mask) and text boxes, nothing else.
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

    // Replaces the scene's objects with the template's: photo slots (empty, mask switched
    // on with the stored name, which may find no mask) and text boxes, unrotated. The
    // page's pixel size becomes the scene's wallpaper size; the page record, background
    // colours and kinds stay. The objects go first, so a file that fails to load leaves
    // an empty scene; it shows "Load XML file <path> failed" and returns false. Elements
    // without "Type" (an older writer's clipart) and kinds other than 0 and 1 are skipped.
    static bool LoadTemplate(SceneGraph* scene, const QString& path);
    static bool LoadTemplate(SceneGraph* scene, const QString& path, QString* error);
    // Writes the page size, photo slots and text boxes; objects the format can't describe
    // (clipart) are left out. The file is replaced atomically, as SaveScene does.
    static bool SaveTemplate(SceneGraph* scene, const QString& path);
    static bool SaveTemplate(SceneGraph* scene, const QString& path, QString* error);
    static QByteArray TemplateToXml(SceneGraph* scene);

    // Which of the two document types a file holds, by its root element, without
    // reading more than kMaxFileSize of it; Unreadable with the reason.
    enum class FileKind { Unreadable, Scene, Template, Other };
    static FileKind ProbeFile(const QString& path, QString* error = nullptr);

    // Scene and template files larger than this are refused before they are read.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    // A file with more objects than this is refused: every object holds a picture.
    static constexpr int kMaxObjects = 10000;
};
