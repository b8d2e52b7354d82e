// Area-averaging reduction fed one source row at a time, top to bottom, as a decoder
// produces them: each output pixel is the mean of the source area it covers (partial
// pixels by their share), so neither the source nor the output is ever held whole.
// Weights are fixed point and sum to 65536 per output pixel in each direction, so a
// flat colour stays exactly that colour; the result is within one level per channel of
// the exact mean.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QSize>
#include <QtCore/QtGlobal>

#include <functional>
#include <utility>
#include <vector>

namespace kestrune::imagekit {

class KESTRUNE_EXPORT AreaScaler {
public:
    // Output row y (0 to target height - 1, in order), target width pixels; false stops.
    using Emit = std::function<bool(int y, const quint32* row)>;

    // source and target are positive, the target no larger than the source either way.
    // Pixels are 0xAARRGGBB; with alpha they are premultiplied and all four channels
    // are averaged, without it the output alpha is 0xff.
    AreaScaler(QSize source, QSize target, bool alpha, Emit emitter);

    // The next source row (source width pixels). False once the emitter asked to stop;
    // rows past the last one are ignored.
    bool Push(const quint32* row);
    // Every output row has been emitted.
    bool Done() const { return m_y >= m_dh; }

private:
    struct Tap {
        int index;
        quint32 weight;
    };
    // Source pixels under output pixel i of n (source length len), with their shares of 65536.
    static void Weights(int i, int len, int n, std::vector<Tap>& out);
    template <int Taps, bool Alpha>
    static void ReduceAcross(const quint32* in, const Tap* t, int width, int taps, quint32* h);
    void ReduceRow(const quint32* in);
    bool StartRow();

    Emit m_emit;
    int m_sw = 0, m_sh = 0, m_dw = 0, m_dh = 0;
    int m_channels = 3;
    int m_nextSource = 0;
    int m_y = 0;                 // output row being gathered
    std::vector<Tap> m_rowTaps;  // its source rows
    int m_taps = 1;               // per output pixel across
    std::vector<Tap> m_colTaps;   // m_taps for each output pixel
    std::vector<quint32> m_hrow;  // a source row reduced across, 8 fractional bits
    std::vector<quint32> m_acc;
    std::vector<quint32> m_out;
    bool m_stopped = false;
};

} // namespace kestrune::imagekit
