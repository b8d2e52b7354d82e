// The photo template library.
#include "kestrune/documents/phototemplate.h"

#include "kestrune/base/trace.h"

#include <QtCore/QDir>

// Singleton pointer, allocated on first GetInstance and reset to null by StaticDestroy.
PhotoTemplateProcessor* PhotoTemplateProcessor::m_pInstance = nullptr;

bool PhotoTemplateUnit::Add(const SRect& rect)
{
    // Empty rects are refused, so a unit holds only rects with area.
    if (rect.IsRectEmpty()) return false;
    m_rects.append(rect);
    return true;
}

void PhotoTemplateUnit::Load(const QString&) {}
void PhotoTemplateUnit::Save(const QString&) {}

void PhotoTemplateProcessor::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new PhotoTemplateProcessor;
}

PhotoTemplateProcessor* PhotoTemplateProcessor::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

void PhotoTemplateProcessor::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

PhotoTemplateProcessor::PhotoTemplateProcessor()
{
    // A new processor starts with one unit holding the rect 100,50,200,200, so its count is 1.
    AddTestData();
}

PhotoTemplateProcessor::~PhotoTemplateProcessor() = default;

int PhotoTemplateProcessor::GetPhotoTemplateCount() const
{
    return static_cast<int>(m_templates.size());
}

PhotoTemplateUnit* PhotoTemplateProcessor::FindSpecTemplate(int index)
{
    if (index < 0 || index >= GetPhotoTemplateCount()) {
        KTRACE() << "==> Find photo template failed!";
        return nullptr;
    }
    return m_templates[size_t(index)].get();
}

bool PhotoTemplateProcessor::AddPhotoUnit(int index, const SRect& rect)
{
    // A bad index or empty rect is logged and refused before the lookup, which then cannot miss.
    if (index < 0 || index >= GetPhotoTemplateCount() || rect.IsRectEmpty()) {
        KTRACE() << "==> Add photo template failed!";
        return false;
    }
    PhotoTemplateUnit* unit = FindSpecTemplate(index);
    if (!unit) {
        KTRACE() << "==> Add photo template failed, can not find templat object.";
        return false;
    }
    return unit->Add(rect);
}

void PhotoTemplateProcessor::ClearTemplateList()
{
    m_templates.clear();
}

void PhotoTemplateProcessor::LoadAllTemplate()
{
    // Clearing also drops the unit AddTestData added, which is added again at the end.
    ClearTemplateList();
    // Relative to the current directory, as template libraries always were.
    const QDir dir(QStringLiteral("template"));
    // Regular files only: a FIFO or device named like a template is never opened.
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.ptp")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    // Entries come in directory order, which sets each template's index.
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile()) continue;
        auto unit = std::make_unique<PhotoTemplateUnit>();
        unit->Load(entry.absoluteFilePath());
        m_templates.push_back(std::move(unit));
    }
    KTRACE() << "==>Loaded " << GetPhotoTemplateCount() << " photo templates";
    // The new unit is appended after the loaded ones, but the rect goes to index 0: with templates
    // loaded it lands in the first one and the appended unit stays empty.
    AddTestData();
}

void PhotoTemplateProcessor::AddTestData()
{
    m_templates.push_back(std::make_unique<PhotoTemplateUnit>());
    AddPhotoUnit(0, SRect(100, 50, 200, 200));
}

bool PhotoTemplateProcessor::Serialize(bool, const QString&)
{
    // Always reports failure and writes nothing.
    return false;
}
