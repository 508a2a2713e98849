/*
 * Turns a page selection into inclusive number pairs and answers queries against them. Parse makes
 * one left-to-right pass over the text, and both queries scan the list it stores. An empty list
 * selects every page, so callers must check Parse's result: refused text leaves that same empty
 * list.
 */
#include "engine/PageRanges.h"

#include <cctype>
#include <cstddef>
#include <limits>

namespace {

constexpr uint32_t kOpenEnd = std::numeric_limits<uint32_t>::max();

// A page number of decimal digits at text[i], 1 or more; false for none or an overflow.
bool ReadPage(const std::string& text, size_t& i, uint32_t& page) {
    const size_t start = i;
    uint64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + uint64_t(text[i] - '0');
        // Stopping here keeps the 64-bit value from overflowing and reserves 4294967295 for open
        // ranges.
        if (value >= kOpenEnd)
            return false;
        ++i;
    }
    page = uint32_t(value);
    return i > start && page >= 1;
}

} // namespace

bool CPageRanges::Parse(const std::string& text) {
    m_ranges.clear();
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    size_t i = 0;
    for (;;) {
        uint32_t first = 0;
        if (!ReadPage(text, i, first))
            return false;
        uint32_t last = first;
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (i == text.size() || text[i] == ',')
                last = kOpenEnd;
            else if (!ReadPage(text, i, last) || last < first)
                return false;
        }
        ranges.emplace_back(first, last);
        if (i == text.size())
            break;
        if (text[i] != ',')
            return false;
        ++i;
    }
    // Stored only after the whole text is read: "2-5,8" gives (2,5) and (8,8), while "2-5," fails
    // for want of a number after the comma.
    m_ranges = std::move(ranges);
    return true;
}

bool CPageRanges::Contains(uint32_t page) const {
    if (m_ranges.empty())
        return true;
    for (const auto& [first, last] : m_ranges)
        if (page >= first && page <= last)
            return true;
    return false;
}

bool CPageRanges::IsPastEnd(uint32_t page) const {
    if (m_ranges.empty())
        return false;
    for (const auto& range : m_ranges)
        if (range.second >= page)
            return false;
    return true;
}
