// A program folder with a blank photo, pictures drawn for the test, the preferences the
// drawing reads put back after each test, and helpers that draw a scene graph.
#pragma once

#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace rendertest {

constexpr QRgb kRed = 0xFFE02020, kGreen = 0xFF20C040, kBlue = 0xFF2040E0, kYellow = 0xFFF0E020;
constexpr QRgb kPageColour = 0xFFF0F0F0;

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EditProfile::StaticDestroy();
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("data")));
        QImage blank(16, 12, QImage::Format_RGB32);
        blank.fill(qRgb(200, 200, 200));
        ASSERT_TRUE(blank.save(m_program.filePath(QStringLiteral("data/blankphoto.jpg")), "JPG"));
        kestrune::SetProgramFolder(m_program.path() + QLatin1Char('/'));
        Preferences::m_bDefaultEnableShadow = false;
        Preferences::m_bDefaultEnableBoarder = false;
        Preferences::m_bSmoothMode = false;
        Preferences::m_bAutoCropPhoto = false;
    }
    void TearDown() override
    {
        Preferences::m_bDefaultEnableShadow = m_shadow;
        Preferences::m_bDefaultEnableBoarder = m_boarder;
        Preferences::m_strDefaultBoarderName = m_boarderName;
        Preferences::m_bSmoothMode = m_smooth;
        Preferences::m_bAutoCropPhoto = m_autoCrop;
        SSceneObject::SetTrackerFactory(nullptr);
        BoarderManager::StaticDestroy();
        AlphaMaskManager::StaticDestroy();
        kestrune::SetProgramFolder(QString());
        EditProfile::StaticDestroy();
    }

    QString Save(const QString& name, const QImage& image)
    {
        const QString path = m_program.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Four flat quadrants: red, green above; blue, yellow below.
    static QImage Quadrants(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, y < height / 2 ? (x < width / 2 ? kRed : kGreen) : (x < width / 2 ? kBlue : kYellow));
        return image;
    }

    // A page of width x height in a flat colour.
    static void MakePage(SceneGraph& graph, int width, int height, QRgb colour = kPageColour)
    {
        graph.GetPageObject()->SetWallpaperSize(width, height);
        graph.GetBackground().SetType(Background::ColorFill);
        graph.GetBackground().SetColorFillType(Background::Solid);
        const kestrune::ColorRef ref = kestrune::MakeColorRef(qRed(colour), qGreen(colour), qBlue(colour));
        graph.GetBackground().SetSolidColor(ref);
    }

    // A photo of the picture at box, added to the graph (and selected).
    SPhotoObject* AddPhoto(SceneGraph& graph, const QString& path, SRect box)
    {
        SSceneObject* object = graph.CreateSceneObject(path, box, 0);
        return object ? object->CheckPhotoType() : nullptr;
    }

    // The graph drawn at zoom 1 into a white picture of the view's size.
    static QImage Draw(SceneGraph& graph, SceneGraph::ERenderMode mode, int width, int height, bool bestFit = false)
    {
        QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        graph.SetRenderMode(mode);
        QPainter painter(&out);
        const SRect view(0, 0, width, height);
        graph.RenderGdiPlus(&painter, view, view, 1.0f, bestFit);
        return out;
    }

    QTemporaryDir m_program;

private:
    bool m_shadow = Preferences::m_bDefaultEnableShadow;
    bool m_boarder = Preferences::m_bDefaultEnableBoarder;
    QString m_boarderName = Preferences::m_strDefaultBoarderName;
    bool m_smooth = Preferences::m_bSmoothMode;
    bool m_autoCrop = Preferences::m_bAutoCropPhoto;
};

} // namespace rendertest
