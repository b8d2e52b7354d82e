// The undo history of the editing profile. This is the placeholder the scene model
// builds against: it keeps no records yet and offers only the calls that the edit
// profile and the scene graph make. The undo and redo work replaces it.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

class SceneGraph;
class SPhotoObject;
class SSceneObject;
class TextureObject;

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

    // The two halves of a pixel edit of a photo: the picture before (with the crop
    // before, for edits that change it) opens a record, the picture after completes it.
    // Until the history keeps records, each opening counts one level (at most 8, and
    // nothing left to redo) and the completions are accepted.
    void SubmitUndo_PhotoProcessPrev(SceneGraph* graph, SSceneObject* object, TextureObject* texture);
    void SubmitUndo_PhotoProcessPost(SceneGraph* graph, SSceneObject* object, TextureObject* texture);
    void SubmitUndo_PhotoProcessAdvPrev(SceneGraph* graph, SSceneObject* object, TextureObject* texture,
                                        const SRect& oldCrop);
    void SubmitUndo_PhotoProcessAdvPost(SceneGraph* graph, SSceneObject* object, TextureObject* texture,
                                        const SRect& newCrop);

    int GetCurUndoLevel() const { return m_iCurUndoLevel; }
    int GetMaxUndoLevel() const { return m_iMaxUndoLevel; }

private:
    void CountRecord();

    int m_iCurUndoLevel = 0;
    int m_iMaxUndoLevel = 0;
};
