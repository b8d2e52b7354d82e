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
