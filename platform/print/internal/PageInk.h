// Where a page has ink: boxes in device units that hold everything drawn on it so far.
// Painting the paper's own white where no box lies changes no pixel, so a printer context
// can leave such paint out of its document.
#pragma once

#include <array>
#include <vector>

struct CInkBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class CPageInk {
public:
    // A blank page of that height in device units.
    void Clear(double pageHeight);
    void Add(const CInkBox& box);
    // True when box meets or overlaps ink drawn so far (touching edges count).
    bool Touches(const CInkBox& box) const;
    bool IsBlank() const { return m_count == 0; }

private:
    // Horizontal bands of the page, each with the boxes that reach into it, so that a test
    // looks only at the ink near the box (a sheet holds thousands of lines).
    static constexpr int kBands = 128;
    int BandOf(double y) const;

    double m_bandHeight = 1;
    int m_count = 0;
    std::array<std::vector<CInkBox>, kBands> m_bands;
};
