// The scene object that shows one photo: the picture file, a crop inside it, the
// alpha-mask and frame switches (never both on), the empty-slot placeholder, and the
// state of loading its picture later. Photos are the only kind that snaps.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/sceneobject.h"

#include <QtCore/QString>

#include <QtGui/QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class SAlphaMask;

namespace kestrune::photo {
class LoadJob;
}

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
    // Shown by the plain drawing path while the picture is still loading: nothing.
    virtual void RenderDefaultImage(QPainter* /*surface*/, const SRect& /*rect*/) {}

    // The photo in rect, rotated, with shadow, crop, mask or frame; in edit mode the
    // handles, the position text and an empty slot's text.
    void RenderGdiPlus(QPainter* surface, const SRect& rect) override;
    // The plain path (previews): the colour border of the frame's name, when there is
    // one, and the picture inside it.
    void Render(QPainter* surface, const SRect& rect) override;
    // "Drop Photo Here" across the middle of rect, sized by the owner's zoom.
    virtual void RenderNullPhotoText(QPainter* surface, const SRect& rect);
    // The point size of that text at a zoom ratio; zooms outside the table take its ends.
    static int NullPhotoTextPointSize(float zoom);
    // The photo as drawn, at the picture's own size, written in the type its extension
    // names. False for an empty path, an unknown type, a size that can't be made, or a
    // failed write. The surface is not drawn on.
    bool FastSaveToPicture(QPainter* surface, const QString& path);

    // Loads the picture now, shrunk to the preferences' large-photo size (or the page);
    // false when the blank photo was loaded instead. The crop becomes the whole picture.
    bool LoadImageW(const QString& path);
    // The size, in page pixels, the picture is to be drawn at: loads then keep no more
    // of it than covers that size once cropped to its proportions (and never more than
    // the large-photo size), so a small slot never holds a large picture. Empty (the
    // default): the large-photo size alone.
    void SetDrawnSize(const SSize& size) { m_szDrawn = size; }
    const SSize& GetDrawnSize() const { return m_szDrawn; }
    void SetImagePath(const QString& path) { m_strImagePath = path; }
    const QString& GetImagePath() const { return m_strImagePath; }
    bool UpdateSceneObjectResource();
    bool IsNullPhoto() const;

    // Loading for a scene graph in lazy mode: the path and mask to take, then the load
    // on a worker. keepCrop keeps the crop set before (a photo read from a scene file).
    void LazySetResource(const QString& imagePath, const QString& maskName, bool keepCrop = false);
    void LazyUpdateResource();
    // Waits for a running load and installs its picture at once (fit, mask, repaint
    // request, undo notification); true. Never serves the event queue.
    bool TerminateThread();
    bool IsUpdateThreadRunning() const { return m_bUpdateThreadRunning.load(); }
    // A loader's picture reaches the user-interface thread (the queued completion).
    void CompleteLazyLoad(kestrune::photo::LoadJob& job);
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
    // The crop is made again (AutoCropRect) at the next drawing, for a picture put in a
    // slot whose proportions it does not have.
    void SetAutoCropPending(bool pending) { m_bAutoCropPending = pending; }
    bool IsAutoCropPending() const { return m_bAutoCropPending; }
    // Bounding-box width per picture pixel.
    float GetImageZoomRatio() const;

    bool AlphaMaskEnabled() const { return m_bEnableMask; }
    const QString& GetMaskName() const { return m_strMaskName; }
    // Switches the mask (and off the frame); the mask is laid on at the next drawing.
    void EnalbeAlphaMask(bool enable, const QString& name);
    bool IsMaskUpdatePending() const { return m_bMaskUpdatePending; }
    SAlphaMask* GetAlphaMaskByName() const;
    SBoarder* GetBoarderByName() const;
    // Lays the named mask on the drawn picture; false (picture unmasked) when the
    // library has no such mask or its file can't be decoded. An unknown name also
    // clears the mask settings; an undecodable file keeps them.
    bool UpdateAlphaMask();
    // No mask: the switch off, the name "masknull", the picture opaque.
    void ClearAlphaMask();

    // Switches the frame on with that name (and the mask off).
    void ApplyBoarder(const QString& name);
    // Lets the named frame shape the drawn picture with its mask.
    void UpdateBoarder();
    void ClearBoarder();
    // The frame switch alone, as a new photo takes it from the preferences.
    void SetBoarderEnabled(bool enable) { m_bEnableFrame = enable; }
    const QString& GetFrameName() const { return m_strFrameName; }
    // The mask and frame switches and names exactly as a scene file holds them, with
    // nothing laid on: the reader then switches on the one that wins.
    void SetStoredDecoration(bool maskEnabled, const QString& maskName, bool frameEnabled, const QString& frameName)
    {
        m_bEnableMask = maskEnabled;
        m_strMaskName = maskName;
        m_bEnableFrame = frameEnabled;
        m_strFrameName = frameName;
    }
    // The load under way keeps the crop set meanwhile (a scene file's) instead of
    // showing the whole picture.
    void KeepCropOnLoad() { m_bKeepCropOnLoad = IsUpdateThreadRunning(); }

    int GetContrastLevel() const { return m_iContrastLevel; }

    // Effects on the drawn picture (the render bitmap), each one undo step and an edit
    // of the scene. A photo without a picture is left alone and records nothing; a photo
    // still loading gets its picture first. The arguments are those of the effects in
    // kestrune/effects/effects.h.
    void Mirror();
    void Flip();
    void Invert();
    void Emboss(int ignored);
    void Contrast(int percent);
    void Brightness(int percent);
    void Saturation(int hue, int saturation);
    void AutoColorLevel();
    void AutoContrast();
    void AutoColorEnchance();
    void Blur(int radius);
    void Sharpen();
    void ScratchRemoval();
    void ZoomBlur(int length);
    void RadialBlur(int degrees);
    void GrayScale();
    // Quarter turns; the crop is made again for the new proportions.
    void RotateLeft();
    void RotateRight();
    // Turns the picture (not the object) clockwise on a canvas of its own size; the box
    // keeps its centre and takes the picture's change of size.
    void Rotate(float degrees);
    void Negative();
    // The file's pixels again, with the crop set before.
    void ClearEffect();
    // Brightens by level less the level applied last; no undo step.
    void AdjustContrast(int level);
    void PrepareShadow2() {}

private:
    using PictureEffect = std::function<std::optional<QImage>(QImage)>;
    // Runs effect over the render bitmap between the undo submissions; a quarter turn
    // submits the crop too and crops again. False (nothing done) without a picture.
    bool ApplyEffect(const PictureEffect& effect, bool quarterTurn = false);

    void ResetPhotoData();
    // rect shrunk to the window of the named frame, when that frame exists.
    SRect FrameWindow(const SRect& rect);
    // The largest picture a load of the current path may keep: the preferences'
    // large-photo size or the page, or less when the drawn size needs less.
    SRect LoadLimit() const;
    // What follows a load: crop (whole picture, or kept), mask and frame switches.
    void FinishLoad(bool loaded, bool keepCrop);
    // The blank photo instead of a picture that did not load.
    void LoadBlankPhoto();
    // Cancels a load still queued and waits for one being decoded; nothing is installed.
    void AbandonLoad();

    QString m_strImagePath;
    QString m_strMaskName;
    bool m_bEnableMask = false;
    bool m_bMaskUpdatePending = false;
    SRect m_rcCrop;
    bool m_bAutoCropPending = false;
    bool m_bEnableFrame = true;
    QString m_strFrameName;
    std::atomic<bool> m_bUpdateThreadRunning{false};
    std::shared_ptr<kestrune::photo::LoadJob> m_pLoadJob;
    bool m_bKeepCropOnLoad = false;
    SRect m_rcFitTarget;
    bool m_bFitAfterLoad = false;
    SSize m_szDrawn;
    bool m_bImageChanged = false;
    bool m_bMaskChanged = false;
    int m_iContrastLevel = 0;
};
