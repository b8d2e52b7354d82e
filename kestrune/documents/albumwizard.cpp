// The album wizard.
#include "kestrune/documents/albumwizard.h"

#include "kestrune/base/randomgen.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"

#include <utility>
#include <vector>

AlbumWizard* AlbumWizard::m_pInstance = nullptr;

void AlbumWizard::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new AlbumWizard;
}

AlbumWizard* AlbumWizard::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

void AlbumWizard::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

AlbumWizard::AlbumWizard() : m_pTemplateScene(std::make_unique<SceneGraph>())
{
    ResetData();
}

AlbumWizard::~AlbumWizard()
{
    ResetData();
}

void AlbumWizard::ResetData()
{
    m_PhotoList.clear();
    m_strTemplatePath.clear();
    m_pTemplateScene->ClearAllPhotos();
}

void AlbumWizard::AddPhotoList(const QString& path)
{
    if (path.isNull()) return;
    m_PhotoList.append(path);
}

void AlbumWizard::ClearPhotoList()
{
    m_PhotoList.clear();
}

bool AlbumWizard::SetTemplatePath(const QString& path)
{
    if (path.isNull()) return false;
    m_strTemplatePath = path;
    return m_pTemplateScene->SerializeAsTemplate(false, path);
}

void AlbumWizard::Regenerate(SceneGraph& scene)
{
    const int n = int(m_PhotoList.size());
    if (n == 0) return;

    std::vector<int> order(size_t(n), 0);
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    // Two draws per swap, first a then b: the sequence a seed gives is part of what
    // makes a page reproducible.
    for (int i = 0; i < n; ++i) {
        const int a = gRandGen.randI(0, n - 1);
        const int b = gRandGen.randI(0, n - 1);
        std::swap(order[size_t(a)], order[size_t(b)]);
    }

    const int m = scene.GetSceneObjectCount();
    // Pictures are decoded here, one after another, rather than left to the loader's
    // workers: the page is complete when this returns.
    scene.SetLazyLoad(false);
    for (int k = 0; k < m; ++k) {
        SSceneObject* object = scene.GetSceneObject(k);
        SPhotoObject* photo = object ? object->CheckPhotoType() : nullptr;
        if (!photo) continue;
        // Decoded no larger than the slot shows it: nine photos of 24 megapixels on a
        // screen-sized page need a few megabytes, not a large picture each.
        photo->SetDrawnSize(photo->GetBoundingBox().Size());
        photo->LoadImageW(m_PhotoList[order[size_t(k % n)]]);
        photo->SetAutoCropPending(true);
    }
    scene.SetLazyLoad(true);
}
