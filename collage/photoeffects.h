// The effects the Effects menu offers on a photo: each once as a picture operation (for
// the preview, which must leave the undo history alone) and once as the photo's own
// operation (one undo step on the photo in the scene).
#pragma once

#include "kestrune/effects/effects.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class SPhotoObject;

namespace wendlow::collage {

struct PhotoEffect {
    QString title;
    std::function<kestrune::effects::Result(QImage)> picture;
    std::function<void(SPhotoObject&)> apply;
    bool quarterTurn = false;  // the picture's width and height change places
};

const QList<PhotoEffect>& PhotoEffects();

// The effect tried on the preview photo's picture, which is first reduced to at most
// `longest` pixels on its longer side (its crop with it); no undo step.
void PreviewEffect(SPhotoObject& preview, const PhotoEffect* effect, int longest);

} // namespace wendlow::collage
