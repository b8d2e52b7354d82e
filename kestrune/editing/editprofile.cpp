// The editing profile singleton and its two object slots.
#include "kestrune/editing/editprofile.h"

#include "kestrune/scene/sceneobject.h"

EditProfile* EditProfile::m_pInstance = nullptr;

namespace {

// Photos, text boxes and clipart are copied; any other kind has no class to copy into.
std::unique_ptr<SSceneObject> CopyOf(SSceneObject& object)
{
    const int kind = object.GetObjectType();
    if (kind < 0 || kind > 2) return nullptr;
    return object.CloneSceneObject();
}

} // namespace

void EditProfile::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new EditProfile;
}

EditProfile* EditProfile::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

void EditProfile::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

EditProfile::EditProfile() = default;

EditProfile::~EditProfile()
{
    m_pCopyObject.reset();
    m_pEditStoreTempObject.reset();
    m_UndoRedoManager.ClearAllUndoInst();
}

void EditProfile::SetModifyFlag(bool modified)
{
    m_bModified = modified;
    if (m_pModifyFunc) m_pModifyFunc(modified);
}

void EditProfile::SetMofifyFunc(void (*callback)(bool))
{
    m_pModifyFunc = callback;
}

void EditProfile::CopySceneObject(SSceneObject* object)
{
    if (!object) return;
    m_pCopyObject.reset();
    m_pCopyObject = CopyOf(*object);
    m_bCopyObjectValid = true;
}

void EditProfile::CopyEditStoreTempObject(SSceneObject* object)
{
    if (!object) return;
    m_pEditStoreTempObject.reset();
    m_pEditStoreTempObject = CopyOf(*object);
}
