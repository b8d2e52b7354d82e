// What the frame, mask and clipart libraries share: the walk over a resource folder
// and its sub-folders, and the categories the resources are filed in (every item sits
// in the category of its folder and in "all", which always comes first). Names
// compare without regard to case. The categories do not own the items.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace kestrune {

inline bool SameResourceName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline QString JoinResourcePath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator())) return folder + name;
    return folder + QDir::separator() + name;
}

// Calls onFile(info, path, category) for each regular file of folder, then (with the
// sub-folder's name as the category) for those of its sub-folders, entries in name
// order without regard to case. A link to a folder is not followed: a link back up
// the tree would never end.
template <typename OnFile>
void WalkResourceFolder(const QString& folder, const QString& category, const OnFile& onFile)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        const QString path = JoinResourcePath(folder, info.fileName());
        if (info.isDir()) {
            if (!info.isSymLink() && !info.isJunction()) WalkResourceFolder(path, info.fileName(), onFile);
        } else if (info.isFile()) {
            onFile(info, path, category);
        }
    }
}

template <typename T>
class ResourceCategories {
public:
    struct Category {
        QString name;
        std::vector<T*> members;
    };

    void CreateAll()
    {
        auto c = std::make_unique<Category>();
        c->name = QStringLiteral("all");
        m_categories.push_back(std::move(c));
    }

    void File(T* item, const QString& category)
    {
        if (!item) return;
        if (m_categories.empty()) CreateAll();
        if (Category* c = FindMutable(category)) {
            c->members.push_back(item);
        } else {
            auto added = std::make_unique<Category>();
            added->name = category;
            added->members.push_back(item);
            m_categories.push_back(std::move(added));
        }
        // A folder named like "all" itself already filed it there.
        Category& all = *m_categories.front();
        if (all.members.empty() || all.members.back() != item) all.members.push_back(item);
    }

    void Clear() { m_categories.clear(); }
    int Count() const { return int(m_categories.size()); }
    QString Name(int index) const
    {
        if (index < 0 || index >= Count()) return {};
        return m_categories[size_t(index)]->name;
    }
    const Category* Find(const QString& name) const
    {
        return const_cast<ResourceCategories*>(this)->FindMutable(name);
    }
    int MemberCount(const QString& category) const
    {
        const Category* c = Find(category);
        return c ? int(c->members.size()) : 0;
    }
    T* Member(const QString& category, int index) const
    {
        const Category* c = Find(category);
        if (!c || index < 0 || index >= int(c->members.size())) return nullptr;
        return c->members[size_t(index)];
    }

private:
    Category* FindMutable(const QString& name)
    {
        if (name.isNull()) return nullptr;
        for (const auto& c : m_categories)
            if (SameResourceName(c->name, name)) return c.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<Category>> m_categories;
};

} // namespace kestrune
