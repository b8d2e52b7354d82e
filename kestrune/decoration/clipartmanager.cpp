// The clipart library.
#include "kestrune/decoration/clipartmanager.h"

#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

// Singleton pointer, allocated on first GetInstance; StaticDestroy deletes it and resets it to
// null, so the next call rescans.
ClipartManager* ClipartManager::m_pInstance = nullptr;

void ClipartManager::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new ClipartManager;
}

ClipartManager* ClipartManager::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

void ClipartManager::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

ClipartManager::ClipartManager()
{
    Init();
}

ClipartManager::~ClipartManager()
{
    Teminate();
}

void ClipartManager::Init()
{
    // Clearing first lets Init run again; categories exist before the scan so each clipart found
    // can be filed.
    Teminate();
    CreateAllCategory();
    SearchFile(ModulePathStrcat(QStringLiteral("clipart")), QStringLiteral("other"));
    KTRACE() << "==>Clipart found: " << GetClipartCount();
}

void ClipartManager::Teminate()
{
    // Categories go first, since they hold raw pointers into the cliparts freed next.
    m_categories.Clear();
    m_cliparts.clear();
}

void ClipartManager::SearchFile(const QString& folder, const QString& category)
{
    kestrune::WalkResourceFolder(folder, category, [this](const QFileInfo& info, const QString& path, const QString& cat) {
        // Any file whose extension FindType maps to a non-zero type is taken, under its name
        // without extension.
        if (FindType(FindExtension(info.fileName()).toLower()) != 0) AddClipart(ExtractExtension(info.fileName()), path, cat);
    });
}

bool ClipartManager::AddClipart(const QString& name, const QString& path, const QString& category)
{
    // Names are compared with SameResourceName, so of two files with the same title only the first
    // found is kept.
    if (name.isEmpty() || path.isEmpty() || GetClipart(name)) return false;
    m_cliparts.push_back(std::make_unique<SClipartResource>(SClipartResource{name, path}));
    // The resource is on the heap, so the pointer filed here stays valid as the vector grows.
    AddCategory(m_cliparts.back().get(), category);
    return true;
}

void ClipartManager::AddCategory(SClipartResource* clipart, const QString& category)
{
    m_categories.File(clipart, category);
}

void ClipartManager::CreateAllCategory()
{
    m_categories.CreateAll();
}

int ClipartManager::GetClipartCount() const
{
    return int(m_cliparts.size());
}

SClipartResource* ClipartManager::GetClipart(int index) const
{
    if (index < 0 || index >= GetClipartCount()) return nullptr;
    return m_cliparts[size_t(index)].get();
}

SClipartResource* ClipartManager::GetClipart(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    // A linear scan in insertion order; an empty name never matches.
    for (const auto& c : m_cliparts)
        if (kestrune::SameResourceName(c->m_strName, name)) return c.get();
    return nullptr;
}

int ClipartManager::GetCategoryCount() const
{
    return m_categories.Count();
}

QString ClipartManager::GetClipartCategoryName(int index) const
{
    return m_categories.Name(index);
}


int ClipartManager::GetCateoryClipartCount(const QString& category) const
{
    return m_categories.MemberCount(category);
}

SClipartResource* ClipartManager::GetClipartByCategory(const QString& category, int index) const
{
    return m_categories.Member(category, index);
}
