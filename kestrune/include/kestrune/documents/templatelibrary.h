// The page templates shipped in the program folder's "templates/" (one sub-folder per
// category): scene files and template files alike, told apart by their root element,
// each described by what a chooser shows (name, category, page size, photo slots)
// without making a scene or decoding a picture.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kestrune {

struct KESTRUNE_EXPORT TemplateInfo {
    enum class Format { SceneFile, TemplateFile };

    QString name;      // the file's name without its extension
    QString category;  // its folder's name; "other" for files directly in the library
    QString path;
    Format format = Format::SceneFile;
    QSize pageSize;        // pixels: the scene's page, or the template's stored size
    QList<SRect> photoSlots;  // the photo slots' boxes in page pixels, in drawing order
};

// Describes one file; false with the reason when it can't be read, is not XML, or is
// neither a scene file nor a template file.
KESTRUNE_EXPORT bool ReadTemplateInfo(const QString& path, TemplateInfo& info, QString* error = nullptr);

class KESTRUNE_EXPORT TemplateLibrary {
public:
    // The program folder's "templates".
    static QString DefaultFolder();

    // Walks folder and its sub-folders (links to folders are not followed) and keeps
    // every file ReadTemplateInfo describes, in name order, folder by folder; what it
    // could not describe is listed in Skipped. Replaces what was loaded before.
    void Load(const QString& folder = DefaultFolder());

    int Count() const { return int(m_templates.size()); }
    // Null for an index out of range.
    const TemplateInfo* At(int index) const;
    // The first template of that name (case ignored) and category ("all" or empty: any).
    const TemplateInfo* Find(const QString& name, const QString& category = QString()) const;
    // "all" first, then each category in the order its first template was met.
    QStringList Categories() const;
    // Each file that was passed over, with the reason.
    const QStringList& Skipped() const { return m_skipped; }

private:
    QList<TemplateInfo> m_templates;
    QStringList m_skipped;
};

} // namespace kestrune
