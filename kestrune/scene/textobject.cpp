// The text object: its record, its scales and its own shadow defaults. Drawing the
// text into the picture is built on top of this.
#include "kestrune/scene/textobject.h"

STextObject::STextObject() = default;

STextObject::STextObject(SceneGraph* owner)
    : SSceneObject(owner)
{
    ResetData(owner);
}

STextObject::~STextObject() = default;

void STextObject::ResetData(SceneGraph* owner)
{
    SSceneObject::ResetData(owner);
    m_fTextScaleX = 1.0f;
    m_fTextScaleY = 1.0f;
    m_rcNatural = SRect(0, 0, 20, 20);
    ResetShadow(false, 3, 3, 100, 1, 0);
}

STextObject& STextObject::operator=(const STextObject& other)
{
    if (this == &other) return *this;
    SSceneObject::operator=(other);
    m_TextInfo = other.m_TextInfo;
    m_fTextScaleX = other.m_fTextScaleX;
    m_fTextScaleY = other.m_fTextScaleY;
    m_rcNatural = other.m_rcNatural;
    return *this;
}

std::unique_ptr<SSceneObject> STextObject::CloneSceneObject() const
{
    auto copy = std::make_unique<STextObject>();
    *copy = *this;
    return copy;
}

void STextObject::OnResizing()
{
    const SRect& box = GetBoundingBox();
    m_fTextScaleX = float(box.Width()) / float(m_rcNatural.Width());
    m_fTextScaleY = float(box.Height()) / float(m_rcNatural.Height());
}

void STextObject::SetText(const QString& text)
{
    m_TextInfo.text = text.left(tagCxTextInfo::kTextMax);
}
