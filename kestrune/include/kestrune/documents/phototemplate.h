// The photo template library: templates found as "template/*.ptp" files, each a
// list of photo slot rectangles. Template files carry no content yet, so every
// template made from a file is empty; template 0 holds one sample slot.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <vector>

class KESTRUNE_EXPORT PhotoTemplateUnit {
public:
    // False for an empty rectangle; otherwise appends it.
    bool Add(const SRect& rect);
    // Template files have no layout yet: both leave the template as it is.
    void Load(const QString& path);
    void Save(const QString& path);
    const QList<SRect>& Rects() const { return m_rects; }

private:
    QList<SRect> m_rects;
};

class KESTRUNE_EXPORT PhotoTemplateProcessor {
public:
    static PhotoTemplateProcessor* m_pInstance;
    static void StaticCreate();
    static PhotoTemplateProcessor* GetInstance();
    static void StaticDestroy();

    PhotoTemplateProcessor();
    ~PhotoTemplateProcessor();
    PhotoTemplateProcessor(const PhotoTemplateProcessor&) = delete;
    PhotoTemplateProcessor& operator=(const PhotoTemplateProcessor&) = delete;

    int GetPhotoTemplateCount() const;
    PhotoTemplateUnit* FindSpecTemplate(int index);
    bool AddPhotoUnit(int index, const SRect& rect);
    void ClearTemplateList();
    // Scans "template/*.ptp" under the current directory, then adds the sample slot.
    void LoadAllTemplate();
    void AddTestData();
    // Template libraries have no file yet: always false.
    bool Serialize(bool save, const QString& path);

private:
    std::vector<std::unique_ptr<PhotoTemplateUnit>> m_templates;
};
