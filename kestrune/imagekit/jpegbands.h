// A JPEG written band by band while the picture is drawn, so a large page is never held
// whole in memory: the caller draws a band of rows, hands it over, and draws the next.
#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>

namespace kestrune::imagekit {

class JpegBandWriter {
public:
    JpegBandWriter();
    ~JpegBandWriter();
    JpegBandWriter(const JpegBandWriter&) = delete;
    JpegBandWriter& operator=(const JpegBandWriter&) = delete;

    // Opens the target (replaced only when Finish succeeds) and starts a picture of
    // width x height at quality 1-100 (clamped).
    bool Start(const QString& path, int width, int height, int quality, QString* error);
    // The first `rows` rows of band (Format_RGB32, the picture's width), next from the top.
    bool WriteBand(const QImage& band, int rows, QString* error);
    // Ends the picture and puts the file in place; false when rows are missing.
    bool Finish(QString* error);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace kestrune::imagekit
