// The clipart library.
#include "kestrune/clipartmanager.h"

#include "kestrune/trace.h"
#include "kestrune/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

// Single instance, created lazily by GetInstance and deleted by StaticDestroy.
ClipartManager* ClipartManager::m_pInstance = nullptr;

namespace {

// Case-insensitive equality, used for both clipart names and category names, so "Sun" and "sun"
// are the same.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Avoids a doubled separator: a folder ending in the native separator or '/' gets the name
// appended directly, otherwise a native separator is put between.
QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(kestrune::NativeSeparator()) || folder.endsWith(u'/')) return folder + name;
    return folder + kestrune::NativeSeparator() + name;
}

} // namespace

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

// Clears first so a second call rebuilds from scratch. "all" is created before the search so it
// stays at index 0. Files directly in "clipart" are filed under "other", and each subfolder's
// files under that subfolder's own name.
void ClipartManager::Init()
{
    Teminate();
    CreateAllCategory();
    SearchFile(ModulePathStrcat(QStringLiteral("clipart")), QStringLiteral("other"));
    KTRACE() << "==>Clipart found: " << GetClipartCount();
}

void ClipartManager::Teminate()
{
    m_categories.clear();
    m_cliparts.clear();
}

// Recursion passes only the subfolder's name, so files in clipart/a/b go to category "b", not
// "a/b".
void ClipartManager::SearchFile(const QString& folder, const QString& category)
{
    // Name order without regard to case, as the original platform lists a folder.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        const QString path = JoinPath(folder, info.fileName());
        if (info.isDir()) {
            // A link to a folder is not searched: a link back up the tree would never end.
            if (!info.isSymLink() && !info.isJunction()) SearchFile(path, info.fileName());
            continue;
        }
        // Skips anything not a regular file and any extension for which FindType gives 0; the
        // extension is lower-cased before the lookup.
        if (!info.isFile() || FindType(FindExtension(info.fileName()).toLower()) == 0) continue;
        // Because AddClipart refuses duplicate names, the first file found in this name order wins
        // over later ones with the same name.
        AddClipart(ExtractExtension(info.fileName()), path, category);
    }
}

// Returns false, filing nothing, for an empty name or path or a name already present in any case.
bool ClipartManager::AddClipart(const QString& name, const QString& path, const QString& category)
{
    if (name.isEmpty() || path.isEmpty() || GetClipart(name)) return false;
    // Each clipart is a separate heap object, so the raw pointers held by categories stay valid as
    // the vector grows, until Teminate clears both lists.
    m_cliparts.push_back(std::make_unique<SClipartResource>(SClipartResource{name, path}));
    AddCategory(m_cliparts.back().get(), category);
    return true;
}

void ClipartManager::AddCategory(SClipartResource* clipart, const QString& category)
{
    if (!clipart) return;
    // Rebuilds "all" when the list is empty, so front() below is always "all".
    if (m_categories.empty()) CreateAllCategory();
    bool filed = false;
    for (const auto& c : m_categories) {
        if (SameName(c->name, category)) {
            c->members.push_back(clipart);
            filed = true;
            break;
        }
    }
    // A new category keeps the case of the name as first seen; later names differing only in case
    // join it.
    if (!filed) {
        auto c = std::make_unique<Category>();
        c->name = category;
        c->members.push_back(clipart);
        m_categories.push_back(std::move(c));
    }
    // A folder named like "all" itself already filed it there.
    Category& all = *m_categories.front();
    // A folder named "ALL" in any case matches the front category in the loop, so the back() check
    // stops the clipart being added there twice.
    if (all.members.empty() || all.members.back() != clipart) all.members.push_back(clipart);
}

void ClipartManager::CreateAllCategory()
{
    auto c = std::make_unique<Category>();
    c->name = QStringLiteral("all");
    m_categories.push_back(std::move(c));
}

int ClipartManager::GetClipartCount() const
{
    return int(m_cliparts.size());
}

// Out-of-range indexes, negative included, give null.
SClipartResource* ClipartManager::GetClipart(int index) const
{
    if (index < 0 || index >= GetClipartCount()) return nullptr;
    return m_cliparts[size_t(index)].get();
}

SClipartResource* ClipartManager::GetClipart(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    for (const auto& c : m_cliparts)
        if (SameName(c->m_strName, name)) return c.get();
    return nullptr;
}

int ClipartManager::GetCategoryCount() const
{
    return int(m_categories.size());
}

QString ClipartManager::GetClipartCategoryName(int index) const
{
    if (index < 0 || index >= GetCategoryCount()) return {};
    return m_categories[size_t(index)]->name;
}

const ClipartManager::Category* ClipartManager::FindCategory(const QString& name) const
{
    // Only a null name is refused; an empty but non-null name is still compared.
    if (name.isNull()) return nullptr;
    for (const auto& c : m_categories)
        if (SameName(c->name, name)) return c.get();
    return nullptr;
}

// Gives 0 for an unknown category.
int ClipartManager::GetCateoryClipartCount(const QString& category) const
{
    const Category* c = FindCategory(category);
    return c ? int(c->members.size()) : 0;
}

// Members are in the order they were filed, so this index follows the folder search order.
SClipartResource* ClipartManager::GetClipartByCategory(const QString& category, int index) const
{
    const Category* c = FindCategory(category);
    if (!c || index < 0 || index >= int(c->members.size())) return nullptr;
    return c->members[size_t(index)];
}
