// The scene object base.
#include "kestrune/sceneobject.h"

SSceneObject::SSceneObject() = default;

SSceneObject::~SSceneObject() = default;

// Builds a fresh base object and copies this object's base part into it, so the copy is always of
// type SSceneObject.
std::unique_ptr<SSceneObject> SSceneObject::CloneSceneObject() const
{
    auto copy = std::make_unique<SSceneObject>();
    *copy = *this;
    return copy;
}
