// A decorative picture on the page: drawn like a photo without crop, frame, mask or
// shadow. It moves, resizes and rotates but does not snap; a picture that can't be
// loaded is replaced by the blank photo.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/scene/sceneobject.h"

#include <QtCore/QString>

#include <memory>

class KESTRUNE_EXPORT SClipartObject : public SSceneObject {
public:
    SClipartObject();
    explicit SClipartObject(SceneGraph* owner);
    ~SClipartObject() override;
    // The base assignment and the image path, but of the shadow only its switch.
    SClipartObject& operator=(const SClipartObject& other);

    bool CanResize() const override { return true; }
    SClipartObject* CheckClipartType() override { return this; }
    int GetObjectType() const override { return 2; }
    std::unique_ptr<SSceneObject> CloneSceneObject() const override;
    // The picture in rect, rotated, with the handles (no shadow).
    void RenderGdiPlus(QPainter* surface, const SRect& rect) override;

    // Loads the picture at full size; false when the blank photo was loaded instead.
    // The image path is the one asked for either way, so saving keeps the reference.
    bool LoadImageW(const QString& path);
    void SetImagePath(const QString& path) { m_strImagePath = path; }
    const QString& GetImagePath() const { return m_strImagePath; }
    // Bounding-box width per picture pixel.
    float GetImageZoomRatio() const;

private:
    QString m_strImagePath;
};
