// The alpha mask library: grey pictures under "mask" in the program folder whose brightness
// becomes a photo's transparency (an oval, a heart, a torn edge). A photo names its mask;
// the library keeps each mask's name and path, in categories named after their folders.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/decoration/resourcecategories.h"
#include "kestrune/imagekit/kimage.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

// One mask of the library. The name is the file's title; the path is the entry's key.
class KESTRUNE_EXPORT SAlphaMask {
public:
    SAlphaMask(const QString& name, const QString& path) : m_strName(name), m_strPath(path) {}
    ~SAlphaMask();
    SAlphaMask(const SAlphaMask&) = default;
    SAlphaMask& operator=(const SAlphaMask&) = default;

    // A use count for callers that hold the entry; it has no other effect.
    void Lock() { ++m_iLockCount; }
    void Unlock() { --m_iLockCount; }
    int GetLockCount() const { return m_iLockCount; }

    const QString& GetKey() const { return m_strPath; }
    const QString& GetName() const { return m_strName; }
    const QString& GetPath() const { return m_strPath; }
    // A picture slot that travels with the entry; the library itself never fills it.
    kestrune::KImage& GetImage() { return m_image; }
    const kestrune::KImage& GetImage() const { return m_image; }

private:
    int m_iLockCount = 0;
    QString m_strName;
    QString m_strPath;
    kestrune::KImage m_image;
};

class KESTRUNE_EXPORT AlphaMaskManager {
public:
    // The reserved name that stands for no mask; a file of exactly this title is never added.
    static const QString& NullMaskName();

    static AlphaMaskManager* m_pInstance;
    static void StaticCreate();
    static AlphaMaskManager* GetInstance();
    static void StaticDestroy();

    AlphaMaskManager();  // scans the disk (Init)
    ~AlphaMaskManager();
    AlphaMaskManager(const AlphaMaskManager&) = delete;
    AlphaMaskManager& operator=(const AlphaMaskManager&) = delete;

    // Rebuilds the library from the "mask" folder, starting from empty.
    void Init();
    void Teminate();
    // Adds the masks (files of a known picture type) in folder and its sub-folders; links to
    // folders are not followed; entries are met in name order, without regard to case.
    void SearchFile(const QString& folder, const QString& category);
    // False for an empty name or path, or a mask of that name (compared without regard to case).
    bool AddMask(const QString& name, const QString& path, const QString& category);
    void AddCategory(SAlphaMask* mask, const QString& category);
    void CreateAllCategory();

    // Look-ups answer null (or 0) for an empty name, an unknown one, or an index out of range.
    SAlphaMask* GetMask(const QString& name) const;
    SAlphaMask* GetMask(int index) const;
    int GetMaskCount() const;
    int GetCategoryCount() const;
    QString GetMaskCategoryName(int index) const;
    int GetCateoryMaskCount(const QString& category) const;
    SAlphaMask* GetMaskByCategory(const QString& category, int index) const;

private:
    std::vector<std::unique_ptr<SAlphaMask>> m_masks;
    kestrune::ResourceCategories<SAlphaMask> m_categories;
};
