// The undo history: records made by the submissions, written back by undo and redo.
#include "kestrune/editing/undoredomanager.h"

#include "kestrune/base/trace.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/sceneobject.h"
#include "scene/viewmapping.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <iterator>

SUndoInfo::SUndoInfo() = default;
SUndoInfo::~SUndoInfo() = default;

namespace {

// The page box a render rect stands for under a mapping.
SRect ToPageBox(const SRect& rect, const SRect& draw, float zoom)
{
    using kestrune::scene::ToPage;
    // Horizontal edges are mapped against the draw rect's left and vertical edges against its top,
    // with the same zoom on both axes.
    return {ToPage(rect.left, draw.left, zoom), ToPage(rect.top, draw.top, zoom), ToPage(rect.right, draw.left, zoom),
            ToPage(rect.bottom, draw.top, zoom)};
}

// Kinds 1 and 11: the render rects and, when a new crop is given, both crops. They keep
// the page boxes as well: a render rect means nothing once the view was zoomed or the
// object has not been drawn since it came back.
void KeepPlacement(SUndoInfo& record, SceneGraph* graph, SSceneObject* object, const SRect& oldRect,
                   const SRect& newRect, const SRect& oldCrop, const SRect& newCrop)
{
    // The render rects are kept on every call, but the crops only when the new crop is non-empty;
    // an empty newCrop leaves both crop fields untouched.
    record.m_rcOld = oldRect;
    record.m_rcNew = newRect;
    if (!newCrop.IsRectEmpty()) {
        record.m_rcOldCrop = oldCrop;
        record.m_rcNewCrop = newCrop;
    }
    // The object's own render zoom comes first; a zero there means it has none, and the scene's
    // zoom ratio is used instead.
    float zoom = object->GetRenderZoom();
    if (zoom == 0.0f) zoom = graph->GetZoomRatio();
    if (!(zoom > 0.0f)) return;  // no mapping: the render rects alone are written back
    // A non-zero m_fRenderZoom is what later tells Place and the box-taking Resize overload that
    // page boxes were kept for this record.
    record.m_fRenderZoom = zoom;
    // The draw rect is stored with the zoom so that Place can tell whether the view is still the
    // one the render rects were measured in.
    record.m_rcDraw = graph->GetBackGroundDrawRect();
    record.m_rcOldBox = ToPageBox(oldRect, record.m_rcDraw, zoom);
    record.m_rcNewBox = ToPageBox(newRect, record.m_rcDraw, zoom);
}

// Puts the object at one side of a record. With no mapping stored, the render rect decides and the
// box is derived from it. With a mapping, the page box decides; the stored render rect is reused
// only when both zoom and draw rect still match, and otherwise it is recomputed from the box.
void Place(const SUndoInfo& record, SSceneObject* object, const SRect& rect, const SRect& box)
{
    if (record.m_fRenderZoom == 0.0f) {
        object->SetRenderRect(rect);
        object->UpdateBoundingBoxByRenderRect();
    } else {
        // The box is set first so that UpdateRenderRectByBoundingBox has the stored page position
        // to work from.
        object->SetBoundingBox(box);
        const bool sameView = object->GetRenderZoom() == record.m_fRenderZoom
                              && record.m_pSceneGraph->GetBackGroundDrawRect() == record.m_rcDraw;
        if (sameView) object->SetRenderRect(rect);
        else object->UpdateRenderRectByBoundingBox();
    }
    // A mask is stretched to the new size at the next drawing.
    object->OnResizeEnd();
}

// The photo's picture becomes the stored one; a mask on it is laid on again.
void PutTexture(SPhotoObject* photo, const TextureObject& texture)
{
    photo->GetTexture() = texture;
    photo->OnResizeEnd();
}

// Algorithm of the mask-and-frame step: the switches and names, then whichever is on.
void PutDecoration(SPhotoObject* photo, const QString& mask, bool maskOn, const QString& frame, bool frameOn)
{
    // The names and switches are stored first, so the photo records both decorations even when
    // only one of them is applied below.
    photo->SetStoredDecoration(maskOn, mask, frameOn, frame);
    // With both switches on, the mask is applied before the frame.
    if (maskOn) photo->EnalbeAlphaMask(true, mask);
    if (frameOn) photo->ApplyBoarder(frame);
    if (!maskOn && !frameOn) photo->EnalbeAlphaMask(false, mask);
}

// A photo still loading owns its picture: it is waited for before the photo is copied
// or written to.
void FinishLoading(SSceneObject* object)
{
    // Objects that are not photos, and photos with no running update thread, are left alone.
    if (SPhotoObject* photo = object->CheckPhotoType(); photo && photo->IsUpdateThreadRunning())
        photo->TerminateThread();
}

// Takes the object out of its scene, keeping what is needed to bring it back as it is.
void TakeOut(SUndoInfo& record, SceneGraph* graph, SSceneObject* object)
{
    FinishLoading(object);
    // Each take-out replaces the record's copy, so the copy reflects the object as it was at its
    // latest removal, not at submission.
    record.m_pObject = SSceneObject::CopyOf(object);
    record.m_iObjectIndex = graph->GetSceneObjectIndex(object);
    // The order matters: the copy and the index are taken while the object is still in the scene,
    // and deletion comes last.
    graph->DeleteSceneObject(object);
}

// Adds the record's stored copy back to the graph; a failed add leaves the record as it was.
void PutBack(SUndoInfo& record, SceneGraph* graph)
{
    SSceneObject* added = graph->AddExistSceneObject(record.m_pObject.get());
    if (!added) return;
    // A negative index means no position was kept, and the object stays wherever
    // AddExistSceneObject put it. Otherwise the stacking position is restored.
    if (record.m_iObjectIndex >= 0) graph->MoveSceneObjectTo(added, record.m_iObjectIndex);
    // The graph pointer is refreshed from the added object, so the record follows whichever graph
    // that object now reports.
    record.m_pSceneGraph = added->GetSceneGraph();
}

} // namespace

UndoRedoManager::UndoRedoManager() = default;

UndoRedoManager::~UndoRedoManager()
{
    // Clearing through ClearAllUndoInst releases every record, along with the copies they hold.
    ClearAllUndoInst();
}

// ---- the frame of every submission ----

void UndoRedoManager::PrepareSubmit()
{
    // A full history loses its oldest step first, and only then the steps that could have
    // been redone, even when dropping those alone would have made room: eight records with
    // three undone leave five after the new one. This is the documented order.
    if (int(m_UndoList.size()) > kMaxLevels - 1) {
        // When the list is full, the front record goes and the cursor shifts down with it, so it
        // keeps pointing between the same steps; it never drops below zero.
        m_UndoList.pop_front();
        m_iCurUndoLevel = std::max(0, m_iCurUndoLevel - 1);
        m_iCurMaxUndoLeve = m_iCurUndoLevel;
    }
    while (int(m_UndoList.size()) > m_iCurUndoLevel) m_UndoList.pop_back();
    m_iCurMaxUndoLeve = m_iCurUndoLevel;
    KTRACE() << "==>Undo information : m_iCurUndoLevel = " << m_iCurUndoLevel
             << ", m_iCurMaxUndoLeve = " << m_iCurMaxUndoLeve;
}

void UndoRedoManager::EndSubmit()
{
    // After the append the cursor sits past the newest record, so everything is undoable and
    // nothing is redoable. For example, five records give cursor 5 and max 5. kMaxLevels caps the
    // cursor.
    m_iCurUndoLevel = std::min(int(m_UndoList.size()), kMaxLevels);
    m_iCurMaxUndoLeve = m_iCurUndoLevel;
}

void UndoRedoManager::AppendRecord(std::unique_ptr<SUndoInfo> record)
{
    // A null record is dropped silently; EndSubmit still moves the cursor to the end of the list.
    if (record) m_UndoList.push_back(std::move(record));
}

std::unique_ptr<SUndoInfo> UndoRedoManager::NewRecord(int kind, SceneGraph* graph, SSceneObject* object)
{
    auto record = std::make_unique<SUndoInfo>();
    record->m_iKind = kind;
    record->m_pSceneGraph = graph;
    // The object is identified by its unique id, not its pointer, so WriteBack can find it again
    // after it has been deleted and brought back.
    record->m_uObjectId = object->GetUniqueId();
    return record;
}

void UndoRedoManager::Commit(std::unique_ptr<SUndoInfo> record, const char* traceLabel)
{
    QElapsedTimer timer;
    timer.start();
    // PrepareSubmit must run before the append; run after it, the trim of redoable steps would pop
    // the new record itself.
    PrepareSubmit();
    AppendRecord(std::move(record));
    EndSubmit();
    if (traceLabel)
        KTRACE() << "==>" << traceLabel << ": CurUndoLevel=" << m_iCurUndoLevel << ", MaxUndoLevel=" << m_iCurMaxUndoLeve;
    KTRACE() << "==>Statistic: SubmitUndo delta time - " << timer.elapsed();
}

// ---- submissions ----

void UndoRedoManager::SubmitUndo_Resize(SceneGraph* graph, SSceneObject* object, const SRect& oldRect,
                                        const SRect& newRect, const SRect& oldCrop, const SRect& newCrop)
{
    // No record is made for a resize that left the render rect unchanged, even if the crop
    // changed.
    if (!graph || !object || oldRect == newRect) return;
    auto record = NewRecord(SUndoInfo::Resize, graph, object);
    KeepPlacement(*record, graph, object, oldRect, newRect, oldCrop, newCrop);
    // Both sides are known at submission, so the step can be undone and redone at once.
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), "Submit undo");
}

void UndoRedoManager::SubmitUndo_Resize(SceneGraph* graph, SSceneObject* object, const SRect& oldRect,
                                        const SRect& newRect, const SRect& oldCrop, const SRect& newCrop,
                                        const SRect& oldBox, const SRect& newBox)
{
    // Unlike the other overload, a change to the page box alone is recorded here too.
    if (!graph || !object || (oldRect == newRect && oldBox == newBox)) return;
    auto record = NewRecord(SUndoInfo::Resize, graph, object);
    KeepPlacement(*record, graph, object, oldRect, newRect, oldCrop, newCrop);
    // The given boxes replace the ones KeepPlacement derived, but only when a mapping was kept,
    // since Place reads boxes only in that case.
    if (record->m_fRenderZoom != 0.0f) {
        record->m_rcOldBox = oldBox;
        record->m_rcNewBox = newBox;
    }
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), "Submit undo");
}

void UndoRedoManager::SubmitUndo_RotateObject(SceneGraph* graph, SSceneObject* object, int oldAngle, int newAngle)
{
    // The angles are not compared: rotating to the same angle still takes a step in the history.
    if (!graph || !object) return;
    auto record = NewRecord(SUndoInfo::Rotate, graph, object);
    record->m_iOldAngle = oldAngle;
    record->m_iNewAngle = newAngle;
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), nullptr);
}

void UndoRedoManager::SubmitUndo_CropPhoto(SceneGraph* graph, SSceneObject* object, const SRect& oldCrop,
                                           const SRect& newCrop)
{
    if (!graph || !object) return;
    auto record = NewRecord(SUndoInfo::Crop, graph, object);
    record->m_rcOldCrop = oldCrop;
    record->m_rcNewCrop = newCrop;
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), nullptr);
}

void UndoRedoManager::SubmitUndo_DropShadow(SceneGraph* graph, SSceneObject* object, bool oldEnable, bool newEnable,
                                            kestrune::ColorRef oldColour, kestrune::ColorRef newColour,
                                            int oldAlpha, int newAlpha, int oldSmooth, int newSmooth,
                                            int oldOffsetX, int newOffsetX, int oldOffsetY, int newOffsetY)
{
    if (!graph || !object) return;
    auto record = NewRecord(SUndoInfo::DropShadow, graph, object);
    record->m_OldShadow = {oldEnable, oldColour, oldAlpha, oldSmooth, oldOffsetX, oldOffsetY};
    record->m_NewShadow = {newEnable, newColour, newAlpha, newSmooth, newOffsetX, newOffsetY};
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), nullptr);
}

void UndoRedoManager::SubmitUndo_Mask(SceneGraph* graph, SSceneObject* object, const QString& oldMask,
                                      const QString& newMask, bool oldMaskEnable, bool newMaskEnable,
                                      const QString& oldFrame, const QString& newFrame, bool oldFrameEnable,
                                      bool newFrameEnable)
{
    // Only photos carry masks and frames, so other objects are refused before any record exists.
    if (!graph || !object || !object->CheckPhotoType()) return;
    auto record = NewRecord(SUndoInfo::MaskAndFrame, graph, object);
    record->m_strOldMaskName = oldMask;
    record->m_strNewMaskName = newMask;
    record->m_bOldMask = oldMaskEnable;
    record->m_bNewMask = newMaskEnable;
    record->m_strOldFrameName = oldFrame;
    record->m_strNewFrameName = newFrame;
    record->m_bOldFrame = oldFrameEnable;
    record->m_bNewFrame = newFrameEnable;
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), "SubmitUndo_Mask ");
}

void UndoRedoManager::SubmitUndo_ChangeImage(SceneGraph* graph, SSceneObject* object, const QString& oldPath,
                                             const QString& newPath, const SRect& oldRect, const SRect& newRect,
                                             const SRect& oldCrop, const SRect& newCrop)
{
    if (!graph || !object || !object->CheckPhotoType()) return;
    auto record = NewRecord(SUndoInfo::ChangeImage, graph, object);
    record->m_strOldPath = oldPath;
    record->m_strNewPath = newPath;
    // WriteBack loads the stored path and then places the object, so both placements are kept
    // alongside both paths.
    KeepPlacement(*record, graph, object, oldRect, newRect, oldCrop, newCrop);
    record->m_bHasBefore = record->m_bHasAfter = true;
    Commit(std::move(record), nullptr);
}

void UndoRedoManager::SubmitUndo_PhotoProcessPrev(SceneGraph* graph, SSceneObject* object, TextureObject* texture)
{
    if (!graph || !object || !texture || !object->CheckPhotoType()) return;
    auto record = NewRecord(SUndoInfo::PhotoProcess, graph, object);
    // Only the picture before is known when processing starts. m_bHasAfter stays unset until the
    // matching Post call completes the record; until then, redo of this step does nothing.
    record->m_TextureBefore = *texture;
    record->m_bHasBefore = true;
    Commit(std::move(record), "SubmitUndo_PhotoProcess ");
}

void UndoRedoManager::SubmitUndo_PhotoProcessAdvPrev(SceneGraph* graph, SSceneObject* object,
                                                     TextureObject* texture, const SRect& oldCrop)
{
    if (!graph || !object || !texture || !object->CheckPhotoType()) return;
    auto record = NewRecord(SUndoInfo::PhotoProcessWithCrop, graph, object);
    record->m_TextureBefore = *texture;
    // The new crop arrives later, with SubmitUndo_PhotoProcessAdvPost.
    record->m_rcOldCrop = oldCrop;
    record->m_bHasBefore = true;
    Commit(std::move(record), "SubmitUndo_PhotoProcess ");
}

SUndoInfo* UndoRedoManager::OpenPixelRecord(int kind, SceneGraph* graph, SSceneObject* object)
{
    // The picture after belongs to the step opened for this very object: completing
    // another one would make its redo show a different photo's picture.
    if (!object || m_iCurUndoLevel < 1) return nullptr;
    // Only the step just below the cursor, the latest one applied, is looked at. A Post arriving
    // after another step was submitted finds that step instead and is dropped.
    SUndoInfo* record = GetUndoInfo(m_iCurUndoLevel - 1);
    if (!record || record->m_iKind != kind || record->m_bHasAfter) return nullptr;
    if (record->m_pSceneGraph != graph || record->m_uObjectId != object->GetUniqueId()) return nullptr;
    return record;
}

void UndoRedoManager::SubmitUndo_PhotoProcessPost(SceneGraph* graph, SSceneObject* object, TextureObject* texture)
{
    SUndoInfo* record = OpenPixelRecord(SUndoInfo::PhotoProcess, graph, object);
    if (!record || !texture) return;
    record->m_TextureAfter = *texture;
    record->m_bHasAfter = true;
}

void UndoRedoManager::SubmitUndo_PhotoProcessAdvPost(SceneGraph* graph, SSceneObject* object,
                                                     TextureObject* texture, const SRect& newCrop)
{
    SUndoInfo* record = OpenPixelRecord(SUndoInfo::PhotoProcessWithCrop, graph, object);
    if (!record || !texture) return;
    record->m_TextureAfter = *texture;
    record->m_rcNewCrop = newCrop;
    record->m_bHasAfter = true;
}

void UndoRedoManager::SubmitUndo(SceneGraph* graph, int kind, SSceneObject* object)
{
    if (!graph || !object || kind < SUndoInfo::Resize || kind > SUndoInfo::ChangeImage) return;
    auto record = NewRecord(kind, graph, object);
    // Addition and deletion need the object itself: the copy taken now is what PutBack adds back
    // on a redo of an addition or an undo of a deletion.
    if (kind == SUndoInfo::ObjectAdded || kind == SUndoInfo::ObjectDeleted) {
        // A deleted photo still loading would come back without its picture.
        if (kind == SUndoInfo::ObjectDeleted) FinishLoading(object);
        record->m_pObject = SSceneObject::CopyOf(object);
        if (!record->m_pObject) return;  // no kind that can be brought back
        // The id is taken from the copy, since WriteBack looks the object up by m_uObjectId and
        // the copy is what will be put back.
        record->m_uObjectId = record->m_pObject->GetUniqueId();
        // The index lets PutBack restore the object's stacking position.
        record->m_iObjectIndex = graph->GetSceneObjectIndex(object);
    }
    Commit(std::move(record), "Submit undo");
}

// ---- applying ----

void UndoRedoManager::WriteBack(SUndoInfo& record, bool undo)
{
    SceneGraph* graph = record.m_pSceneGraph;
    if (!graph) return;
    // The lookup is by id, so a null object means it is not in the graph right now; for additions
    // and deletions, that absence decides what is done.
    SSceneObject* object = graph->GetSceneObjectByID(record.m_uObjectId);
    const bool addition = record.m_iKind == SUndoInfo::ObjectAdded;
    if (addition || record.m_iKind == SUndoInfo::ObjectDeleted) {
        // Undoing an addition and redoing a deletion take the object out; the other two
        // put it back, unless it is there already.
        const bool takeOut = addition == undo;
        // Taking out only when present, and putting back only when absent, keeps a repeated undo
        // or redo from deleting twice or adding a duplicate.
        if (takeOut && object) TakeOut(record, graph, object);
        else if (!takeOut && !object && record.m_pObject) PutBack(record, graph);
        return;
    }
    // A side that was never recorded, such as the picture after an unfinished photo process, makes
    // the call do nothing.
    if (!object || !(undo ? record.m_bHasBefore : record.m_bHasAfter)) return;
    SPhotoObject* photo = object->CheckPhotoType();
    // The load is finished first, so the loading thread no longer owns the picture when the cases
    // below write to it.
    if (photo) FinishLoading(photo);
    const SRect& crop = undo ? record.m_rcOldCrop : record.m_rcNewCrop;
    switch (record.m_iKind) {
    case SUndoInfo::Resize:
        // The stored crop is set after placing; for an object that is not a photo, no crop is set.
        Place(record, object, undo ? record.m_rcOld : record.m_rcNew, undo ? record.m_rcOldBox : record.m_rcNewBox);
        if (photo) photo->SetCropRect(crop);
        break;
    case SUndoInfo::PhotoProcess:
    case SUndoInfo::PhotoProcessWithCrop:
        if (!photo) break;
        PutTexture(photo, undo ? record.m_TextureBefore : record.m_TextureAfter);
        // Plain processing keeps the current crop; only the kind with crop writes it back.
        if (record.m_iKind == SUndoInfo::PhotoProcessWithCrop) photo->SetCropRect(crop);
        break;
    case SUndoInfo::Rotate:
        object->SetAngle(undo ? record.m_iOldAngle : record.m_iNewAngle);
        break;
    case SUndoInfo::DropShadow: {
        const SUndoShadow& s = undo ? record.m_OldShadow : record.m_NewShadow;
        object->EnableShadow(s.m_bEnable);
        // The shadow data is written whether or not the shadow is enabled.
        object->ApplyShadowData(s.m_iOffsetX, s.m_iOffsetY, s.m_iAlpha, s.m_iSmooth, s.m_Color);
        break;
    }
    case SUndoInfo::Crop:
        if (photo) photo->SetCropRect(crop);
        break;
    case SUndoInfo::MaskAndFrame:
        if (!photo) break;
        if (undo)
            PutDecoration(photo, record.m_strOldMaskName, record.m_bOldMask, record.m_strOldFrameName,
                          record.m_bOldFrame);
        else
            PutDecoration(photo, record.m_strNewMaskName, record.m_bNewMask, record.m_strNewFrameName,
                          record.m_bNewFrame);
        break;
    case SUndoInfo::ChangeImage:
        if (!photo) break;
        // The image is loaded first, and the crop is set last, so placement and crop apply to the
        // picture just loaded.
        photo->LoadImageW(undo ? record.m_strOldPath : record.m_strNewPath);
        Place(record, object, undo ? record.m_rcOld : record.m_rcNew, undo ? record.m_rcOldBox : record.m_rcNewBox);
        photo->SetCropRect(crop);
        break;
    default:
        break;
    }
}

bool UndoRedoManager::ApplyUndo(SceneGraph* /*graph*/)
{
    // At level zero nothing is applied, and false tells the caller there was no step.
    if (m_iCurUndoLevel < 1) return false;
    m_iCurUndoLevel = std::max(m_iCurUndoLevel - 1, 0);
    // The record undone is the one at the lowered cursor, the latest applied. For example, cursor
    // 3 undoes record 2 and is left at 2.
    if (SUndoInfo* record = GetUndoInfo(m_iCurUndoLevel)) {
        WriteBack(*record, true);
        // The scene no longer matches its file, whatever it matched before.
        EditProfile::GetInstance()->SetModifyFlag(true);
    }
    KTRACE() << "==>Apply undo: CurUndoLevel=" << m_iCurUndoLevel << ", MaxUndoLevel=" << m_iCurMaxUndoLeve;
    return true;
}

bool UndoRedoManager::ApplyRedo(SceneGraph* /*graph*/)
{
    // Redo applies the record at the cursor, the first undone one, and then moves past it. For
    // example, cursor 2 with max 4 redoes record 2 and moves to 3; at cursor 4 there is nothing to
    // redo.
    SUndoInfo* record = m_iCurUndoLevel < m_iCurMaxUndoLeve ? GetUndoInfo(m_iCurUndoLevel) : nullptr;
    if (!record) return false;
    WriteBack(*record, false);
    EditProfile::GetInstance()->SetModifyFlag(true);
    ++m_iCurUndoLevel;
    KTRACE() << "==>Apply undo: CurUndoLevel=" << m_iCurUndoLevel << ", MaxUndoLevel=" << m_iCurMaxUndoLeve;
    return true;
}

// ---- the history ----

SUndoInfo* UndoRedoManager::GetUndoInfo(int index)
{
    // An index out of range gives null rather than an invalid access.
    if (index < 0 || index >= int(m_UndoList.size())) return nullptr;
    return std::next(m_UndoList.begin(), index)->get();
}

void UndoRedoManager::ClearAllUndoInst()
{
    m_UndoList.clear();
    m_iCurUndoLevel = 0;
    m_iCurMaxUndoLeve = 0;
}

void UndoRedoManager::ClearSceneGraphUndoInst(SceneGraph* graph)
{
    if (!graph) return;
    // appliedRemoved counts removed records that sat below the cursor, that is, applied steps, so
    // the cursor moves down by exactly that many.
    int position = 0, appliedRemoved = 0;
    // position counts original positions: it advances in the loop header on both branches, whether
    // a record is kept or erased.
    for (auto it = m_UndoList.begin(); it != m_UndoList.end(); ++position) {
        if ((*it)->m_pSceneGraph != graph) {
            ++it;
            continue;
        }
        if (position < m_iCurUndoLevel) ++appliedRemoved;
        it = m_UndoList.erase(it);
    }
    m_iCurMaxUndoLeve = int(m_UndoList.size());
    // For example, five records with cursor 3, where this graph owns records 1 and 4, leave three
    // records, appliedRemoved 1, cursor 2 and max 3.
    m_iCurUndoLevel = std::clamp(m_iCurUndoLevel - appliedRemoved, 0, m_iCurMaxUndoLeve);
}

void UndoRedoManager::ResetUndoInst(int /*level*/)
{
}

void UndoRedoManager::ResetAllUndoInst()
{
    for (int level = 0; level < kMaxLevels; ++level) ResetUndoInst(level);
}

// When a photo finishes loading, each addition record for it has its stored copy brought up to
// date with the loaded box, picture and crop. Bringing that addition back then restores the loaded
// photo, not the state at submission.
void UndoRedoManager::OnPhotoLoadResourceEnd(SPhotoObject* photo)
{
    if (!photo) return;
    for (const auto& record : m_UndoList) {
        if (record->m_iKind != SUndoInfo::ObjectAdded || record->m_uObjectId != photo->GetUniqueId()) continue;
        // Copies of a scene keep their objects' ids: the photo must be that scene's.
        if (record->m_pSceneGraph != photo->GetSceneGraph() || !record->m_pObject) continue;
        SPhotoObject* copy = record->m_pObject->CheckPhotoType();
        if (!copy) continue;
        copy->SetBoundingBox(photo->GetBoundingBox());
        PutTexture(copy, photo->GetTexture());
        copy->SetCropRect(photo->GetCropRect());
    }
}
