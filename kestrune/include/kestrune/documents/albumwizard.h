// The album wizard: a list of photo files and a template (a scene file read with its
// photos as empty slots), and the refill that puts the photos, in an order shuffled by
// the process-wide generator gRandGen, into the photo slots of a scene.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class SceneGraph;

class KESTRUNE_EXPORT AlbumWizard {
public:
    static AlbumWizard* m_pInstance;
    static void StaticCreate();
    static AlbumWizard* GetInstance();
    static void StaticDestroy();

    AlbumWizard();
    ~AlbumWizard();
    AlbumWizard(const AlbumWizard&) = delete;
    AlbumWizard& operator=(const AlbumWizard&) = delete;

    // No photos, no template path, a template scene without objects.
    void ResetData();
    // Appends the path as given (a null string is ignored; existence and repeats are
    // not looked at).
    void AddPhotoList(const QString& path);
    void ClearPhotoList();
    const QStringList& GetPhotoList() const { return m_PhotoList; }
    // Stores the path and loads it into the template scene as a scene file in template
    // mode; the result of that load. A null path is ignored (false).
    bool SetTemplatePath(const QString& path);
    const QString& GetTemplatePath() const { return m_strTemplatePath; }
    SceneGraph& GetTemplateScene() { return *m_pTemplateScene; }

    // Loads the shuffled photo list into the scene's photo slots, object k taking entry
    // k mod n of the shuffled list (text boxes and clipart keep their own and use up
    // their entry), each photo cropping itself again at its next drawing; lazy loading
    // is on afterwards. With no photos nothing is touched. The shuffle draws 2n numbers
    // from gRandGen, so a given seed, list and scene always give the same page.
    void Regenerate(SceneGraph& scene);

private:
    QStringList m_PhotoList;
    QString m_strTemplatePath;
    std::unique_ptr<SceneGraph> m_pTemplateScene;
};
