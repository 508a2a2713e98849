#include "platform/print/internal/PageInk.h"

#include <algorithm>
#include <cmath>

void CPageInk::Clear(double pageHeight) {
    m_bandHeight = std::max(1.0, pageHeight / kBands);
    m_count = 0;
    // Cleared, not freed: the next page reuses the room.
    for (std::vector<CInkBox>& band : m_bands)
        band.clear();
}

// Boxes above or below the page go to the first or the last band.
int CPageInk::BandOf(double y) const {
    double band = std::floor(y / m_bandHeight);
    if (!(band > 0))
        return 0;
    return band >= kBands - 1 ? kBands - 1 : int(band);
}

void CPageInk::Add(const CInkBox& box) {
    const int last = BandOf(box.bottom);
    for (int band = BandOf(box.top); band <= last; ++band)
        m_bands[size_t(band)].push_back(box);
    ++m_count;
}

bool CPageInk::Touches(const CInkBox& box) const {
    if (m_count == 0)
        return false;
    const int last = BandOf(box.bottom);
    for (int band = BandOf(box.top); band <= last; ++band) {
        for (const CInkBox& ink : m_bands[size_t(band)]) {
            if (ink.left <= box.right && box.left <= ink.right && ink.top <= box.bottom &&
                box.top <= ink.bottom)
                return true;
        }
    }
    return false;
}
