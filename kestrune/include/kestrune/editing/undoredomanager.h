// The undo history of the editing profile: a short linear list of records, each naming
// one object (by its scene graph and unique id) and holding the values before and after
// one kind of change. Undo and redo write stored values back; nothing is run again.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"
#include "kestrune/scene/textureobject.h"

#include <QtCore/QString>

#include <list>
#include <memory>

class SceneGraph;
class SPhotoObject;
class SSceneObject;

// The drop-shadow settings one record keeps for each side of a change.
struct KESTRUNE_EXPORT SUndoShadow {
    bool m_bEnable = false;
    kestrune::ColorRef m_Color = 0;
    int m_iAlpha = 0;
    int m_iSmooth = 0;
    int m_iOffsetX = 0;
    int m_iOffsetY = 0;
};

// One step of the history. Which fields mean something depends on the kind.
struct KESTRUNE_EXPORT SUndoInfo {
    enum Kind : int {
        Resize = 1,
        PhotoProcess = 2,
        PhotoProcessWithCrop = 3,
        ObjectAdded = 4,
        ObjectDeleted = 5,
        Rotate = 6,
        DropShadow = 7,
        Crop = 8,
        MaskAndFrame = 9,
        Reserved = 10,
        ChangeImage = 11,
    };

    SUndoInfo();
    ~SUndoInfo();
    SUndoInfo(const SUndoInfo&) = delete;
    SUndoInfo& operator=(const SUndoInfo&) = delete;

    int m_iKind = 0;
    SceneGraph* m_pSceneGraph = nullptr;  // not owned
    quint32 m_uObjectId = 0;
    // Kinds 4 and 5: the object as it was, and its place in the drawing order.
    std::unique_ptr<SSceneObject> m_pObject;
    int m_iObjectIndex = -1;
    // Kinds 1 and 11: render rects (view) with the page boxes they stood for, and the
    // mapping they were taken under, so a change of zoom in between does not move the
    // object to the wrong place.
    SRect m_rcOld, m_rcNew;
    SRect m_rcOldBox, m_rcNewBox;
    float m_fRenderZoom = 0.0f;
    SRect m_rcDraw;
    // Kinds 1, 3, 8, 11.
    SRect m_rcOldCrop, m_rcNewCrop;
    // Kind 6.
    int m_iOldAngle = 0, m_iNewAngle = 0;
    // Kind 11.
    QString m_strOldPath, m_strNewPath;
    // Kinds 2 and 3.
    TextureObject m_TextureBefore, m_TextureAfter;
    // Kind 7.
    SUndoShadow m_OldShadow, m_NewShadow;
    // Kind 9.
    QString m_strOldMaskName, m_strNewMaskName;
    bool m_bOldMask = false, m_bNewMask = false;
    QString m_strOldFrameName, m_strNewFrameName;
    bool m_bOldFrame = false, m_bNewFrame = false;
    // Which sides hold values. A record from the generic submission of a kind with
    // values holds none and writes nothing back (rather than zeros); a pixel record
    // whose "after" never came leaves the picture alone on redo.
    bool m_bHasBefore = false;
    bool m_bHasAfter = false;
};

class KESTRUNE_EXPORT UndoRedoManager {
public:
    // The history holds this many steps.
    static constexpr int kMaxLevels = 8;

    UndoRedoManager();
    ~UndoRedoManager();
    // A copy would share the records' objects and scene graphs.
    UndoRedoManager(const UndoRedoManager&) = delete;
    UndoRedoManager& operator=(const UndoRedoManager&) = delete;

    // Submissions: each makes one record of the step just done (or, for the Prev/Post
    // pairs, about to be done). A null scene graph or object submits nothing.
    void SubmitUndo_Resize(SceneGraph* graph, SSceneObject* object, const SRect& oldRect, const SRect& newRect,
                           const SRect& oldCrop, const SRect& newCrop);
    // The same with the page boxes before and after, when the caller has them: the boxes
    // worked out from render rects lose up to a page pixel per view pixel below 100 %,
    // so an undo would not put the object back where it was.
    void SubmitUndo_Resize(SceneGraph* graph, SSceneObject* object, const SRect& oldRect, const SRect& newRect,
                           const SRect& oldCrop, const SRect& newCrop, const SRect& oldBox, const SRect& newBox);
    void SubmitUndo_RotateObject(SceneGraph* graph, SSceneObject* object, int oldAngle, int newAngle);
    void SubmitUndo_CropPhoto(SceneGraph* graph, SSceneObject* object, const SRect& oldCrop, const SRect& newCrop);
    void SubmitUndo_DropShadow(SceneGraph* graph, SSceneObject* object, bool oldEnable, bool newEnable,
                               kestrune::ColorRef oldColour, kestrune::ColorRef newColour, int oldAlpha,
                               int newAlpha, int oldSmooth, int newSmooth, int oldOffsetX, int newOffsetX,
                               int oldOffsetY, int newOffsetY);
    // Photos only.
    void SubmitUndo_Mask(SceneGraph* graph, SSceneObject* object, const QString& oldMask, const QString& newMask,
                         bool oldMaskEnable, bool newMaskEnable, const QString& oldFrame, const QString& newFrame,
                         bool oldFrameEnable, bool newFrameEnable);
    void SubmitUndo_ChangeImage(SceneGraph* graph, SSceneObject* object, const QString& oldPath,
                                const QString& newPath, const SRect& oldRect, const SRect& newRect,
                                const SRect& oldCrop, const SRect& newCrop);
    // The two halves of a pixel edit of a photo: the picture before (with the crop
    // before, for edits that change it) opens a record, the picture after completes it.
    // A Post completes only the newest step, and only when it was opened for the same
    // object; otherwise it does nothing.
    void SubmitUndo_PhotoProcessPrev(SceneGraph* graph, SSceneObject* object, TextureObject* texture);
    void SubmitUndo_PhotoProcessPost(SceneGraph* graph, SSceneObject* object, TextureObject* texture);
    void SubmitUndo_PhotoProcessAdvPrev(SceneGraph* graph, SSceneObject* object, TextureObject* texture,
                                        const SRect& oldCrop);
    void SubmitUndo_PhotoProcessAdvPost(SceneGraph* graph, SSceneObject* object, TextureObject* texture,
                                        const SRect& newCrop);
    // Kinds 1 to 11. An added object (4) is recorded after it was added, a deleted one
    // (5) before it is deleted: both keep a copy of it. Other kinds carry no values.
    void SubmitUndo(SceneGraph* graph, int kind, SSceneObject* object);

    // The two halves around every record made; public so a caller can add records of
    // its own between them.
    void PrepareSubmit();
    void EndSubmit();
    // Appends a record between PrepareSubmit and EndSubmit (the manager takes it).
    void AppendRecord(std::unique_ptr<SUndoInfo> record);

    bool CanUndo() const { return m_iCurUndoLevel > 0; }
    bool CanRedo() const { return m_iCurUndoLevel < m_iCurMaxUndoLeve; }
    // The argument is not used: each record names its own scene graph. False when there
    // is nothing to undo (redo); a step whose object is gone still counts.
    bool ApplyUndo(SceneGraph* graph);
    bool ApplyRedo(SceneGraph* graph);

    // The record at index (0 the oldest), or null.
    SUndoInfo* GetUndoInfo(int index);
    int GetRecordCount() const { return int(m_UndoList.size()); }

    // Empties the history (a scene was created or loaded).
    void ClearAllUndoInst();
    // Removes every record of that scene graph (it is going away); the levels follow.
    void ClearSceneGraphUndoInst(SceneGraph* graph);
    void ResetUndoInst(int level);
    void ResetAllUndoInst();
    // A photo's lazy loader has delivered its picture: the records of its addition take
    // up its box and picture, so redoing the addition brings the picture back.
    void OnPhotoLoadResourceEnd(SPhotoObject* photo);

    int GetCurUndoLevel() const { return m_iCurUndoLevel; }
    int GetMaxUndoLevel() const { return m_iCurMaxUndoLeve; }

private:
    // A record of the kind for the object, framed by PrepareSubmit and EndSubmit by the
    // caller of Commit.
    static std::unique_ptr<SUndoInfo> NewRecord(int kind, SceneGraph* graph, SSceneObject* object);
    void Commit(std::unique_ptr<SUndoInfo> record, const char* traceLabel);
    // The newest applied record when it is of the kind and names the object.
    SUndoInfo* OpenPixelRecord(int kind, SceneGraph* graph, SSceneObject* object);
    static void WriteBack(SUndoInfo& record, bool undo);

    std::list<std::unique_ptr<SUndoInfo>> m_UndoList;
    int m_iCurUndoLevel = 0;
    int m_iCurMaxUndoLeve = 0;
};
