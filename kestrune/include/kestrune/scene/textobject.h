// The text box of a page: one text format record, and the stretch of its picture
// (the text drawn once at its natural size) recorded as a horizontal and a vertical
// text scale. Text boxes resize and rotate but do not snap.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/sceneobject.h"
#include "kestrune/scene/textinfo.h"

#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPainterPath>

#include <memory>

class KESTRUNE_EXPORT STextObject : public SSceneObject {
public:
    // Only the base: for objects that are assigned right away (undo, clipboard).
    STextObject();
    explicit STextObject(SceneGraph* owner);
    ~STextObject() override;
    // The base assignment, the whole text format, both scales and the natural rect.
    STextObject& operator=(const STextObject& other);

    bool CanResize() const override { return true; }
    STextObject* CheckTextType() override { return this; }
    int GetObjectType() const override { return 1; }
    // The base reset, scales 1.0, natural rect (0, 0, 20, 20), and the text kind's own
    // shadow (off, black, alpha 100, smooth 1, offset 3, 3).
    void ResetData(SceneGraph* owner) override;
    // The scales follow the bounding box: box size / natural size.
    void OnResizing() override;
    std::unique_ptr<SSceneObject> CloneSceneObject() const override;
    // The picture in rect, rotated, with its shadow and, when selected, the handles.
    void RenderGdiPlus(QPainter* surface, const SRect& rect) override;

    const QString& GetText() const { return m_TextInfo.text; }
    // Stores a new text (cut to 4095 characters) without drawing it again.
    void SetText(const QString& text);
    const tagCxTextInfo& GetTextFormat() const { return m_TextInfo; }
    // Stores the record (text cut to 4095, face name to 31 characters) and draws the
    // text once into the picture at its natural size; the box keeps its top-left
    // corner and takes that size times the text scales. An empty text draws nothing:
    // no picture, and box, natural rect and scales stay as they were.
    void SetTextFormat(const tagCxTextInfo& format) { SetGdiplusTextFormat(format); }
    void SetGdiplusTextFormat(const tagCxTextInfo& format);

    // The font of a logical font for a device of dpi dots per inch: a negative height
    // is the character height in pixels, a positive one the cell height (ascent and
    // descent); the face falls back to the system's sans-serif face.
    static QFont MakeFont(const KLogFont& logFont, qreal dpi);
    // The resolution text is measured at: the screen's, 96 dpi without one.
    static qreal MeasuringDpi();
    // The outline of the text's box with corner ellipses of percent per cent of its
    // width and height (1 to 100), as four arcs and a closing line.
    static QPainterPath RoundedRect(const QRectF& box, int percent);

    float GetTextScaleX() const { return m_fTextScaleX; }
    float GetTextScaleY() const { return m_fTextScaleY; }
    void SetTextScale(float x, float y)
    {
        m_fTextScaleX = x;
        m_fTextScaleY = y;
    }
    const SRect& GetNaturalRect() const { return m_rcNatural; }

protected:
    tagCxTextInfo m_TextInfo;
    float m_fTextScaleX = 1.0f;
    float m_fTextScaleY = 1.0f;
    SRect m_rcNatural{0, 0, 20, 20};
};
