// The scene object that shows one photo: the picture file, a crop inside it, the
// alpha-mask and frame switches (never both on), the empty-slot placeholder, and the
// state of loading its picture later. Photos are the only kind that snaps.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/sceneobject.h"

#include <QtCore/QString>

#include <memory>

class KESTRUNE_EXPORT SPhotoObject : public SSceneObject {
public:
    // The name that stands for "no mask".
    static const QString& NullMaskName();
    // The picture shown when a photo's own can't be loaded: "data/blankphoto.jpg" in
    // the program folder. A photo showing exactly this path is an empty slot.
    static QString GetBlankPhotoPath();

    SPhotoObject();
    explicit SPhotoObject(SceneGraph* owner);
    // A default photo with the other's mouse-over flag, bounding box, frame name, path,
    // owner, texture, crop and mask; the mask call leaves the copy without a frame.
    SPhotoObject(const SPhotoObject& other);
    ~SPhotoObject() override;
    SPhotoObject& operator=(const SPhotoObject& other);

    bool CanAlign() const override { return true; }
    SPhotoObject* CheckPhotoType() override { return this; }
    int GetObjectType() const override { return 0; }
    void ResetData(SceneGraph* owner) override;
    void OnResizeEnd() override;
    bool BoarderEnabled() const override { return m_bEnableFrame; }
    SBoarder* GetComplexBoarderByName() override;
    std::unique_ptr<SSceneObject> CloneSceneObject() const override;
    // Shown while the picture is still loading: nothing.
    virtual void RenderDefaultImage(QPainter* /*surface*/, const SRect& /*rect*/) {}

    // Loads the picture now, shrunk to the preferences' large-photo size (or the page);
    // false when the blank photo was loaded instead. The crop becomes the whole picture.
    bool LoadImageW(const QString& path);
    void SetImagePath(const QString& path) { m_strImagePath = path; }
    const QString& GetImagePath() const { return m_strImagePath; }
    bool UpdateSceneObjectResource();
    bool IsNullPhoto() const;

    // Loading for a scene graph in lazy mode: the path and mask to take, then the load.
    void LazySetResource(const QString& imagePath, const QString& maskName);
    void LazyUpdateResource();
    // Waits for a running load; true.
    bool TerminateThread();
    bool IsUpdateThreadRunning() const { return m_bUpdateThreadRunning; }
    // The page rectangle the picture is fitted into once loaded.
    void SetFitTarget(const SRect& target);
    const SRect& GetFitTarget() const { return m_rcFitTarget; }
    bool IsFitAfterLoad() const { return m_bFitAfterLoad; }

    // An empty rectangle is ignored.
    void SetCropRect(const SRect& crop);
    const SRect& GetCropRect() const { return m_rcCrop; }
    // The largest centred part of the picture with the proportions of the visible area.
    void AutoCropRect();
    SRect GetBestFitCropRect() const;
    // Bounding-box width per picture pixel.
    float GetImageZoomRatio() const;

    bool AlphaMaskEnabled() const { return m_bEnableMask; }
    const QString& GetMaskName() const { return m_strMaskName; }
    // Switches the mask (and off the frame); the mask is laid on at the next drawing.
    void EnalbeAlphaMask(bool enable, const QString& name);
    bool IsMaskUpdatePending() const { return m_bMaskUpdatePending; }

    // Switches the frame on with that name (and the mask off).
    void ApplyBoarder(const QString& name);
    void ClearBoarder();
    // The frame switch alone, as a new photo takes it from the preferences.
    void SetBoarderEnabled(bool enable) { m_bEnableFrame = enable; }
    const QString& GetFrameName() const { return m_strFrameName; }

    int GetContrastLevel() const { return m_iContrastLevel; }

private:
    void ResetPhotoData();
    // rect shrunk to the window of the named frame, when that frame exists.
    SRect FrameWindow(const SRect& rect);

    QString m_strImagePath;
    QString m_strMaskName;
    bool m_bEnableMask = false;
    bool m_bMaskUpdatePending = false;
    SRect m_rcCrop;
    bool m_bAutoCropPending = false;
    bool m_bEnableFrame = true;
    QString m_strFrameName;
    bool m_bUpdateThreadRunning = false;
    SRect m_rcFitTarget;
    bool m_bFitAfterLoad = false;
    bool m_bImageChanged = false;
    bool m_bMaskChanged = false;
    int m_iContrastLevel = 0;
};
