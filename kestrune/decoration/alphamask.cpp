// The alpha mask library.
#include "kestrune/decoration/alphamask.h"

#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

// Singleton pointer: StaticCreate allocates it on first need and StaticDestroy deletes it and
// resets it to null, so a later GetInstance builds a new manager and scans the folder again.
AlphaMaskManager* AlphaMaskManager::m_pInstance = nullptr;

SAlphaMask::~SAlphaMask() = default;

const QString& AlphaMaskManager::NullMaskName()
{
    static const QString name = QStringLiteral("masknull");
    return name;
}

void AlphaMaskManager::StaticCreate()
{
    // Only the first call allocates; later calls return the same manager, whose constructor has
    // already run the scan.
    if (!m_pInstance) m_pInstance = new AlphaMaskManager;
}

AlphaMaskManager* AlphaMaskManager::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

void AlphaMaskManager::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

AlphaMaskManager::AlphaMaskManager()
{
    Init();
}

AlphaMaskManager::~AlphaMaskManager()
{
    Teminate();
}

void AlphaMaskManager::Init()
{
    // Clearing first lets Init run again on a filled manager; the categories are created before
    // the scan so that each mask found can be filed into one.
    Teminate();
    CreateAllCategory();
    SearchFile(ModulePathStrcat(QStringLiteral("mask")), QStringLiteral("other"));
    KTRACE() << "==>Masks found: " << GetMaskCount();
}

void AlphaMaskManager::Teminate()
{
    // Categories go first: they hold raw pointers into the masks that the next line frees.
    m_categories.Clear();
    m_masks.clear();
}

void AlphaMaskManager::SearchFile(const QString& folder, const QString& category)
{
    kestrune::WalkResourceFolder(folder, category, [this](const QFileInfo& info, const QString& path, const QString& cat) {
        const QString title = ExtractExtension(info.fileName());
        // A file named like the null mask is never listed, nor one whose extension FindType maps
        // to 0.
        if (title == NullMaskName() || FindType(FindExtension(info.fileName()).toLower()) == 0) return;
        AddMask(title, path, cat);
    });
}

bool AlphaMaskManager::AddMask(const QString& name, const QString& path, const QString& category)
{
    // Names are compared with SameResourceName, so of two files with the same title only the first
    // found is kept.
    if (name.isEmpty() || path.isEmpty() || GetMask(name)) return false;
    m_masks.push_back(std::make_unique<SAlphaMask>(name, path));
    // The mask lives on the heap, so the pointer filed here stays valid as the vector grows.
    AddCategory(m_masks.back().get(), category);
    return true;
}

void AlphaMaskManager::AddCategory(SAlphaMask* mask, const QString& category)
{
    m_categories.File(mask, category);
}

void AlphaMaskManager::CreateAllCategory()
{
    m_categories.CreateAll();
}

SAlphaMask* AlphaMaskManager::GetMask(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    for (const auto& m : m_masks)
        if (kestrune::SameResourceName(m->GetName(), name)) return m.get();
    return nullptr;
}

SAlphaMask* AlphaMaskManager::GetMask(int index) const
{
    if (index < 0 || index >= GetMaskCount()) return nullptr;
    return m_masks[size_t(index)].get();
}

int AlphaMaskManager::GetMaskCount() const
{
    return int(m_masks.size());
}

int AlphaMaskManager::GetCategoryCount() const
{
    return m_categories.Count();
}

QString AlphaMaskManager::GetMaskCategoryName(int index) const
{
    return m_categories.Name(index);
}


int AlphaMaskManager::GetCateoryMaskCount(const QString& category) const
{
    return m_categories.MemberCount(category);
}

SAlphaMask* AlphaMaskManager::GetMaskByCategory(const QString& category, int index) const
{
    return m_categories.Member(category, index);
}
