// The undo history of the editing profile. This is the placeholder the scene model
// builds against: it keeps no records yet and offers only the calls that the edit
// profile and the scene graph make. The undo and redo work replaces it.
#pragma once

#include "kestrune/kestrune_global.h"

class SPhotoObject;

class KESTRUNE_EXPORT UndoRedoManager {
public:
    UndoRedoManager();
    ~UndoRedoManager();
    UndoRedoManager(const UndoRedoManager&) = delete;
    UndoRedoManager& operator=(const UndoRedoManager&) = delete;

    // Empties the history (a scene was created, loaded or saved).
    void ClearAllUndoInst();
    // A photo's lazy loader has delivered its picture; records of that photo take it up.
    void OnPhotoLoadResourceEnd(SPhotoObject* photo);

    int GetCurUndoLevel() const { return m_iCurUndoLevel; }
    int GetMaxUndoLevel() const { return m_iMaxUndoLevel; }

private:
    int m_iCurUndoLevel = 0;
    int m_iMaxUndoLevel = 0;
};
