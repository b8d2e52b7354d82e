// Comparing a drawn picture with a stored reference (tests/fixtures/render_*.png).
//
// Tolerance: a pixel matches when each of its four channels is within 12 of the
// reference; a picture matches when at most 1% of its pixels miss and none misses by
// more than 96 (smooth scaling and anti-aliasing may move an edge by a pixel, never
// change a colour). Pixels inside an ignored rectangle (text, whose shapes depend on
// the fonts installed) are not compared.
//
// KESTRUNE_WRITE_REFERENCES=1 writes the drawn pictures as the references instead.
#pragma once

#include "private_environment.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace rendertest {

// writes: whether this picture may become the reference (a decoded export is only
// ever compared with the reference its drawing wrote).
inline ::testing::AssertionResult MatchesReference(const QImage& drawn, const QString& name,
                                                   const std::vector<QRect>& ignored = {}, bool writes = true)
{
    const QString path = testsupport::FixturePath(name);
    const QImage got = drawn.convertToFormat(QImage::Format_ARGB32);
    if (writes && qEnvironmentVariableIntValue("KESTRUNE_WRITE_REFERENCES") == 1) {
        if (!got.save(path, "PNG")) return ::testing::AssertionFailure() << "can't write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    QImage want(path);
    if (want.isNull()) return ::testing::AssertionFailure() << "no reference " << path.toStdString();
    want = want.convertToFormat(QImage::Format_ARGB32);
    if (want.size() != got.size())
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << " against "
                                             << want.width() << "x" << want.height();
    int misses = 0, worst = 0, compared = 0;
    QPoint firstMiss(-1, -1);
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            if (std::any_of(ignored.begin(), ignored.end(), [&](const QRect& r) { return r.contains(x, y); }))
                continue;
            ++compared;
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            worst = std::max(worst, d);
            if (d > 12) {
                if (misses++ == 0) firstMiss = QPoint(x, y);
            }
        }
    }
    if (worst > 96 || misses * 100 > compared) {
        const QString saved = QDir::temp().filePath(QFileInfo(name).completeBaseName() + QStringLiteral("_drawn.png"));
        got.save(saved, "PNG");
        return ::testing::AssertionFailure() << name.toStdString() << ": " << misses << " of " << compared
                                             << " pixels differ, worst by " << worst << ", first at ("
                                             << firstMiss.x() << ", " << firstMiss.y() << "); drawn picture in "
                                             << saved.toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace rendertest
