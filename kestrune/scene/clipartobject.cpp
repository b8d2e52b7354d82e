// The clipart object: its picture file, loaded at full size, with the blank photo
// standing in for a picture that can't be read.
#include "kestrune/scene/clipartobject.h"

#include "kestrune/photo/photoobject.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

SClipartObject::SClipartObject()
    : SSceneObject()
{
    ResetData(nullptr);
}

SClipartObject::SClipartObject(SceneGraph* owner)
    : SSceneObject(owner)
{
    ResetData(owner);
}

SClipartObject::~SClipartObject() = default;

SClipartObject& SClipartObject::operator=(const SClipartObject& other)
{
    if (this == &other) return *this;
    AssignSceneObject(other, false);
    m_strImagePath = other.m_strImagePath;
    return *this;
}

std::unique_ptr<SSceneObject> SClipartObject::CloneSceneObject() const
{
    auto copy = std::make_unique<SClipartObject>();
    *copy = *this;
    return copy;
}

bool SClipartObject::LoadImageW(const QString& path)
{
    // The object keeps naming the file it was asked for, even while it shows the
    // placeholder: a scene saved while a clipart file is away must not lose it.
    m_strImagePath = path;
    if (FindType(FindExtension(path).toLower()) != 0 && GetTexture().LoadImageW(path)) {
        KTRACE() << "==> Log: LoadImage " << path;
        return true;
    }
    GetTexture().LoadImageW(SPhotoObject::GetBlankPhotoPath());
    return false;
}

float SClipartObject::GetImageZoomRatio() const
{
    return float(GetBoundingBox().Width()) / float(GetImageWidth());
}
