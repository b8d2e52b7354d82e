// The text box of a page: one text format record, and the stretch of its picture
// (the text drawn once at its natural size) recorded as a horizontal and a vertical
// text scale. Text boxes resize and rotate but do not snap.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/sceneobject.h"
#include "kestrune/scene/textinfo.h"

#include <QtCore/QString>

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

    const QString& GetText() const { return m_TextInfo.text; }
    // Stores a new text (cut to 4095 characters) without drawing it again.
    void SetText(const QString& text);
    const tagCxTextInfo& GetTextFormat() const { return m_TextInfo; }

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
