// A control that shows a private copy of a photo, so that a dialog can try a mask (or
// the copy's other settings) on it without touching the photo in the scene.
#pragma once

#include "pellmark/pellmark_global.h"

#include "kestrune/base/rect.h"
#include "kestrune/photo/photoobject.h"

#include <QtWidgets/QWidget>

class PELLMARK_EXPORT CPhotoEffectPreviewCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPhotoEffectPreviewCtrl(QWidget* parent = nullptr);
    ~CPhotoEffectPreviewCtrl() override;

    // The preview becomes a copy of photo (picture, crop, mask, frame, shadow settings
    // and scene graph); no repaint is asked for.
    void UpdatePreviewPhoto(const SPhotoObject& photo);
    // Lays the named mask on the preview (its frame goes) and repaints.
    void UpdateMaskEffect(const QString& maskName);
    void DrawPreview(QPainter& painter);

    SPhotoObject& PreviewPhoto() { return m_Photo; }
    // Where the photo is drawn for the current size: its picture fitted into the control
    // less 4 pixels on every side; empty without a picture.
    SRect PhotoRect() const;

    static constexpr int kMargin = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SPhotoObject m_Photo;
};
