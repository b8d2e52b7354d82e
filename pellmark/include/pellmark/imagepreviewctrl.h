// A small control that shows one picture scaled to fit, on a dark ground, with a
// white mat and a soft shadow. The picture is decoded at the size the control can
// show (scaled decode), not at full size, and decoded again when the control grows.
#pragma once

#include "pellmark/pellmark_global.h"

#include "kestrune/base/rect.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class PELLMARK_EXPORT CImagePreviewCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CImagePreviewCtrl(QWidget* parent = nullptr);
    ~CImagePreviewCtrl() override;

    // Loads a picture file; on failure the previous picture stays on screen.
    void UpdateImage(const QString& path);
    // Shows a copy of the picture; no repaint is requested.
    void UpdateImage(const QImage& image);
    // Shows the picture fitted (up or down) into a 256 x 256 box.
    void UpdateSourceImage(const QImage& image);
    void DrawPreview(QPainter& painter);

    bool HasPicture() const { return !m_display.isNull(); }
    const QImage& DisplayImage() const { return m_display; }
    // Full size of the shown picture (the file's, not the decoded copy's).
    QSize PictureSize() const { return m_pictureSize; }
    // Where the white mat and the picture go for the current size; empty without a picture.
    SRect PlacementRect() const;
    SRect PictureRect() const;

    static constexpr int kMargin = 4;
    static constexpr int kShadowDepth = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool LoadFile(const QString& path);

    QImage m_display;
    QImage m_source;
    QSize m_pictureSize;
    QString m_path;        // the file shown, for a sharper decode after growing
    bool m_bFrame = true;
};
