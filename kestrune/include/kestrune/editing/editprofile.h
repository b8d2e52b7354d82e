// The process-wide editing state: whether the scene has unsaved changes (with a
// callback to the host), the project being edited, the clipboard copy of one scene
// object, a temporary copy of an object being edited, and the undo history.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/editing/undoredomanager.h"

#include <QtCore/QString>

#include <memory>

class SSceneObject;

class KESTRUNE_EXPORT EditProfile {
public:
    static EditProfile* m_pInstance;
    static void StaticCreate();
    // Creates the instance first when there is none.
    static EditProfile* GetInstance();
    static void StaticDestroy();

    EditProfile();
    ~EditProfile();
    // Copying would share the object slots and the undo records.
    EditProfile(const EditProfile&) = delete;
    EditProfile& operator=(const EditProfile&) = delete;

    UndoRedoManager* GetUndoManager() { return &m_UndoRedoManager; }

    // Stores the flag and calls the callback with it, on every call.
    void SetModifyFlag(bool modified);
    bool GetModifyFlag() const { return m_bModified; }
    // Null removes the callback.
    void SetMofifyFunc(void (*callback)(bool));

    void SetCurEditProject(const QString& path) { m_strCurProject = path; }
    const QString& GetCurEditProject() const { return m_strCurProject; }

    // Replaces the clipboard copy with a copy of object (photo, text or clipart; an object
    // of another kind leaves the slot empty) and marks it valid. A null object is ignored.
    void CopySceneObject(SSceneObject* object);
    SSceneObject* GetCopyObject() { return m_pCopyObject.get(); }
    bool IsCopyObjectValid() const { return m_bCopyObjectValid; }

    // The same copying into the temporary slot, without the valid flag.
    void CopyEditStoreTempObject(SSceneObject* object);
    SSceneObject* GetEditStoreTempObject() { return m_pEditStoreTempObject.get(); }
    void ReleaseEditStoreTempObject() { m_pEditStoreTempObject.reset(); }

private:
    bool m_bModified = false;
    void (*m_pModifyFunc)(bool) = nullptr;
    QString m_strCurProject;
    std::unique_ptr<SSceneObject> m_pCopyObject;
    bool m_bCopyObjectValid = false;
    std::unique_ptr<SSceneObject> m_pEditStoreTempObject;
    UndoRedoManager m_UndoRedoManager;
};
