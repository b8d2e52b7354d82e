// The clipart library: the pictures under "clipart" in the program folder, in categories
// named after their folders, for a user interface to offer. A clipart object placed on a
// page keeps its own picture path and never refers back to the library.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/decoration/resourcecategories.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

// One clipart picture: its title and its full path.
struct KESTRUNE_EXPORT SClipartResource {
    QString m_strName;
    QString m_strPath;
};

class KESTRUNE_EXPORT ClipartManager {
public:
    static ClipartManager* m_pInstance;
    static void StaticCreate();
    static ClipartManager* GetInstance();
    static void StaticDestroy();

    ClipartManager();  // scans the disk (Init)
    ~ClipartManager();
    ClipartManager(const ClipartManager&) = delete;
    ClipartManager& operator=(const ClipartManager&) = delete;

    // Rebuilds the library from the "clipart" folder, starting from empty.
    void Init();
    void Teminate();
    // Adds the pictures of a known type in folder and its sub-folders; links to folders are
    // not followed; entries are met in name order, without regard to case.
    void SearchFile(const QString& folder, const QString& category);
    // False for an empty name or path, or an entry of that name (compared without regard to case).
    bool AddClipart(const QString& name, const QString& path, const QString& category);
    void AddCategory(SClipartResource* clipart, const QString& category);
    void CreateAllCategory();

    // Look-ups answer null (or 0) for an empty name, an unknown one, or an index out of range.
    int GetClipartCount() const;
    SClipartResource* GetClipart(int index) const;
    SClipartResource* GetClipart(const QString& name) const;
    int GetCategoryCount() const;
    QString GetClipartCategoryName(int index) const;
    int GetCateoryClipartCount(const QString& category) const;
    SClipartResource* GetClipartByCategory(const QString& category, int index) const;

private:
    std::vector<std::unique_ptr<SClipartResource>> m_cliparts;
    kestrune::ResourceCategories<SClipartResource> m_categories;
};
