// Which logical pages of a file are printed, by the number in their heading: "2-5,8",
// "7-" (from 7 to the end). Empty: every page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CPageRanges {
public:
    // Reads "N", "N-M" and "N-" items separated by commas; pages are numbered from 1.
    // False, with the ranges left empty, for anything else or a range whose end comes
    // before its start.
    bool Parse(const std::string& text);

    bool IsEmpty() const { return m_ranges.empty(); }
    bool Contains(uint32_t page) const;
    // Whether no page after this one is printed, so that reading can stop.
    bool IsPastEnd(uint32_t page) const;

private:
    // Inclusive; UINT32_MAX as the end of an open range.
    std::vector<std::pair<uint32_t, uint32_t>> m_ranges;
};
