// A small picture of a page layout: a scene file read as a template (its photos empty
// slots), drawn scaled to fit on a neutral grey ground.
#pragma once

#include "pellmark/pellmark_global.h"

#include "kestrune/scene/scenegraph.h"

#include <QtWidgets/QWidget>

class PELLMARK_EXPORT CTemplatePreviewCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CTemplatePreviewCtrl(QWidget* parent = nullptr);
    ~CTemplatePreviewCtrl() override;

    // Loads the layout with every picture in it and repaints. An empty path changes
    // nothing and answers false. A file that can't be read shows the loader's message
    // ("Load XML file <path> failed"), leaves the empty preview (the grey ground alone)
    // and answers false.
    bool UpdateSceneGraph(const QString& path);
    // The grey ground, then the page fitted into the control without margin.
    void DrawPreview(QPainter& painter);

    SceneGraph& Scene() { return m_SceneGraph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SceneGraph m_SceneGraph;
};
