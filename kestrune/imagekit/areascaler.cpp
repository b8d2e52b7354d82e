#include "imagekit/areascaler.h"

#include <algorithm>
#include <utility>

namespace kestrune::imagekit {

AreaScaler::AreaScaler(QSize source, QSize target, bool alpha, Emit emitter)
    : m_emit(std::move(emitter)), m_sw(source.width()), m_sh(source.height()), m_dw(target.width()),
      m_dh(target.height()), m_channels(alpha ? 4 : 3)
{
    Q_ASSERT(m_dw > 0 && m_dh > 0 && m_dw <= m_sw && m_dh <= m_sh);
    m_colStart.resize(size_t(m_dw) + 1);
    std::vector<Tap> span;
    for (int x = 0; x < m_dw; ++x) {
        m_colStart[size_t(x)] = int(m_colTaps.size());
        Weights(x, m_sw, m_dw, span);
        m_colTaps.insert(m_colTaps.end(), span.begin(), span.end());
    }
    m_colStart[size_t(m_dw)] = int(m_colTaps.size());
    m_hrow.resize(size_t(m_dw) * size_t(m_channels));
    m_acc.resize(m_hrow.size());
    m_out.resize(size_t(m_dw));
    Weights(0, m_sh, m_dh, m_rowTaps);
}

// Output pixel i covers [i*len, (i+1)*len) in units of 1/n source pixel.
void AreaScaler::Weights(int i, int len, int n, std::vector<Tap>& out)
{
    out.clear();
    const qint64 begin = qint64(i) * len;
    const qint64 end = begin + len;
    quint32 total = 0;
    size_t largest = 0;
    for (qint64 j = begin / n; j * n < end && j < len; ++j) {
        const qint64 overlap = std::min(end, (j + 1) * n) - std::max(begin, j * n);
        const quint32 w = quint32((overlap * 65536 + len / 2) / len);
        out.push_back({int(j), w});
        total += w;
        if (w > out[largest].weight) largest = out.size() - 1;
    }
    if (!out.empty()) out[largest].weight += 65536u - total;  // rounding left over
}

void AreaScaler::ReduceRow(const quint32* in)
{
    const Tap* taps = m_colTaps.data();
    const int* start = m_colStart.data();
    quint32* h = m_hrow.data();
    // Each sum is at most 255 * 65536; kept with 8 fractional bits (at most 65280), so
    // the vertical sums below fit 32 bits.
    if (m_channels == 3) {
        for (int x = 0; x < m_dw; ++x, h += 3) {
            quint32 r = 0, g = 0, b = 0;
            for (int k = start[x], e = start[x + 1]; k < e; ++k) {
                const quint32 p = in[taps[k].index];
                const quint32 w = taps[k].weight;
                r += w * ((p >> 16) & 0xff);
                g += w * ((p >> 8) & 0xff);
                b += w * (p & 0xff);
            }
            h[0] = (r + 128) >> 8;
            h[1] = (g + 128) >> 8;
            h[2] = (b + 128) >> 8;
        }
        return;
    }
    for (int x = 0; x < m_dw; ++x, h += 4) {
        quint32 a = 0, r = 0, g = 0, b = 0;
        for (int k = start[x], e = start[x + 1]; k < e; ++k) {
            const quint32 p = in[taps[k].index];
            const quint32 w = taps[k].weight;
            a += w * (p >> 24);
            r += w * ((p >> 16) & 0xff);
            g += w * ((p >> 8) & 0xff);
            b += w * (p & 0xff);
        }
        h[0] = (r + 128) >> 8;
        h[1] = (g + 128) >> 8;
        h[2] = (b + 128) >> 8;
        h[3] = (a + 128) >> 8;
    }
}

bool AreaScaler::Push(const quint32* row)
{
    if (m_stopped || m_y >= m_dh || m_nextSource >= m_sh) return !m_stopped;
    const int j = m_nextSource++;
    ReduceRow(row);
    // A source row lies in at most two output rows (the target is no taller).
    while (m_y < m_dh) {
        const auto tap = std::find_if(m_rowTaps.begin(), m_rowTaps.end(), [j](const Tap& t) { return t.index == j; });
        if (tap == m_rowTaps.end()) break;
        const quint32 wy = tap->weight;
        const quint32* h = m_hrow.data();
        quint32* acc = m_acc.data();
        for (size_t k = 0, n = m_acc.size(); k < n; ++k) acc[k] += wy * h[k];
        if (j != m_rowTaps.back().index) break;
        // Output row m_y is complete.
        const quint32* a = m_acc.data();
        auto level = [](quint32 v) { return (v + (1u << 23)) >> 24; };
        if (m_channels == 3) {
            for (int x = 0; x < m_dw; ++x, a += 3)
                m_out[size_t(x)] = 0xff000000u | (level(a[0]) << 16) | (level(a[1]) << 8) | level(a[2]);
        } else {
            for (int x = 0; x < m_dw; ++x, a += 4)
                m_out[size_t(x)] = (level(a[3]) << 24) | (level(a[0]) << 16) | (level(a[1]) << 8) | level(a[2]);
        }
        if (!m_emit(m_y, m_out.data())) {
            m_stopped = true;
            return false;
        }
        std::fill(m_acc.begin(), m_acc.end(), 0u);
        if (++m_y < m_dh) Weights(m_y, m_sh, m_dh, m_rowTaps);
    }
    return true;
}

} // namespace kestrune::imagekit
