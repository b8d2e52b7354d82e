// The base of the things that sit on a collage page (photos, text boxes, clipart).
// Only what the edit profile's copy slots need is here so far: the kind tests and
// the copy that makes a default object of the same kind and assigns it.
#pragma once

#include "kestrune/kestrune_global.h"

#include <memory>

class SPhotoObject;
class STextObject;
class SClipartObject;

class KESTRUNE_EXPORT SSceneObject {
public:
    SSceneObject();
    virtual ~SSceneObject();
    SSceneObject& operator=(const SSceneObject&) = default;

    // -1 for the base, 0 photo, 1 text, 2 clipart (the scene file's "Type").
    virtual int GetObjectType() const { return -1; }
    // The object as that kind, or null when it is another kind.
    virtual SPhotoObject* CheckPhotoType() { return nullptr; }
    virtual STextObject* CheckTextType() { return nullptr; }
    virtual SClipartObject* CheckClipartType() { return nullptr; }

    // A default-constructed object of the same kind, assigned from this one. Each kind
    // overrides it with its own class.
    virtual std::unique_ptr<SSceneObject> CloneSceneObject() const;

protected:
    SSceneObject(const SSceneObject&) = default;
};
