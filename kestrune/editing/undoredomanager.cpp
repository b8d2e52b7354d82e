// The undo history placeholder: no records are kept yet, so there is nothing to clear
// beyond the levels and no record to hand a loaded photo to.
#include "kestrune/editing/undoredomanager.h"

UndoRedoManager::UndoRedoManager() = default;

UndoRedoManager::~UndoRedoManager()
{
    ClearAllUndoInst();
}

void UndoRedoManager::ClearAllUndoInst()
{
    m_iCurUndoLevel = 0;
    m_iMaxUndoLevel = 0;
}

void UndoRedoManager::OnPhotoLoadResourceEnd(SPhotoObject* /*photo*/)
{
}

void UndoRedoManager::CountRecord()
{
    m_iCurUndoLevel = m_iCurUndoLevel < 8 ? m_iCurUndoLevel + 1 : 8;
    m_iMaxUndoLevel = m_iCurUndoLevel;
}

void UndoRedoManager::SubmitUndo_PhotoProcessPrev(SceneGraph* /*graph*/, SSceneObject* object, TextureObject* /*texture*/)
{
    if (object) CountRecord();
}

void UndoRedoManager::SubmitUndo_PhotoProcessPost(SceneGraph* /*graph*/, SSceneObject* /*object*/,
                                                  TextureObject* /*texture*/)
{
}

void UndoRedoManager::SubmitUndo_PhotoProcessAdvPrev(SceneGraph* /*graph*/, SSceneObject* object,
                                                     TextureObject* /*texture*/, const SRect& /*oldCrop*/)
{
    if (object) CountRecord();
}

void UndoRedoManager::SubmitUndo_PhotoProcessAdvPost(SceneGraph* /*graph*/, SSceneObject* /*object*/,
                                                     TextureObject* /*texture*/, const SRect& /*newCrop*/)
{
}
