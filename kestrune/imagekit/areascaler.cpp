#include "imagekit/areascaler.h"

#include <algorithm>
#include <utility>

namespace kestrune::imagekit {

AreaScaler::AreaScaler(QSize source, QSize target, bool alpha, Emit emitter)
    : m_emit(std::move(emitter)), m_sw(source.width()), m_sh(source.height()), m_dw(target.width()),
      m_dh(target.height()), m_channels(alpha ? 4 : 3)
{
    Q_ASSERT(m_dw > 0 && m_dh > 0 && m_dw <= m_sw && m_dh <= m_sh);
    // Every output pixel gets the same number of taps (the most any has; the others
    // padded with weight 0 on a pixel they already read), so the loop across has a
    // fixed length and no branches.
    std::vector<std::vector<Tap>> spans(static_cast<size_t>(m_dw));
    for (int x = 0; x < m_dw; ++x) {
        Weights(x, m_sw, m_dw, spans[size_t(x)]);
        m_taps = std::max(m_taps, int(spans[size_t(x)].size()));
    }
    m_colTaps.reserve(size_t(m_dw) * size_t(m_taps));
    for (const std::vector<Tap>& span : spans) {
        m_colTaps.insert(m_colTaps.end(), span.begin(), span.end());
        for (size_t k = span.size(); k < size_t(m_taps); ++k) m_colTaps.push_back({span.front().index, 0});
    }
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

// Red and blue go through one 64-bit multiply, 32 bits apart: each product and each
// pixel's sum of them is below 255 * 65536 < 2^24, so neither reaches the other.
template <int Taps, bool Alpha>
void AreaScaler::ReduceAcross(const quint32* in, const Tap* t, int width, int taps, quint32* h)
{
    const int n = Taps > 0 ? Taps : taps;
    for (int x = 0; x < width; ++x, t += n) {
        quint64 rb = 0;
        quint32 g = 0, a = 0;
        for (int k = 0; k < n; ++k) {
            const quint32 p = in[t[k].index];
            const quint32 w = t[k].weight;
            rb += ((quint64(p & 0xff0000u) << 16) | (p & 0xffu)) * w;
            g += ((p >> 8) & 0xffu) * w;
            if constexpr (Alpha) a += (p >> 24) * w;
        }
        // Kept with 8 fractional bits (at most 65280), so the sums down fit 32 bits.
        h[0] = quint32(((rb >> 32) + 128) >> 8);
        h[1] = (g + 128) >> 8;
        h[2] = quint32(((rb & 0xffffffffu) + 128) >> 8);
        if constexpr (Alpha) {
            h[3] = (a + 128) >> 8;
            h += 4;
        } else {
            h += 3;
        }
    }
}

void AreaScaler::ReduceRow(const quint32* in)
{
    const Tap* taps = m_colTaps.data();
    quint32* h = m_hrow.data();
    if (m_channels == 4) {
        ReduceAcross<0, true>(in, taps, m_dw, m_taps, h);
    } else if (m_taps == 1) {
        ReduceAcross<1, false>(in, taps, m_dw, m_taps, h);
    } else if (m_taps == 2) {
        ReduceAcross<2, false>(in, taps, m_dw, m_taps, h);
    } else if (m_taps == 3) {
        ReduceAcross<3, false>(in, taps, m_dw, m_taps, h);
    } else {
        ReduceAcross<0, false>(in, taps, m_dw, m_taps, h);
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
