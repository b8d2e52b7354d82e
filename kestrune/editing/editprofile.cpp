// The editing profile singleton and its two object slots.
#include "kestrune/editing/editprofile.h"

#include "kestrune/scene/sceneobject.h"

EditProfile* EditProfile::m_pInstance = nullptr;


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
    // Cloned before the old copy goes: the object may be that copy (pasting the
    // clipboard object back into the clipboard).
    m_pCopyObject = SSceneObject::CopyOf(object);
    m_bCopyObjectValid = true;
}

void EditProfile::CopyEditStoreTempObject(SSceneObject* object)
{
    if (!object) return;
    m_pEditStoreTempObject = SSceneObject::CopyOf(object);
}
