// The subset of a face that a PDF document embeds, deflated as it goes in, and the few
// subsets kept across the documents of a run.
#pragma once

#include "platform/print/internal/PdfOutput.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pdf {

// A face's subset for one set of glyphs, deflated as the document embeds it.
struct CSubsetProgram {
    std::string compressed;
    unsigned length = 0; // before deflating
    bool trueType = false;
    bool bareCff = false;
    std::map<uint32_t, uint32_t> newGlyphs; // each glyph's number in the subset
};

// What a subset is made from: the face, whether its glyphs keep their numbers, the glyphs
// (sorted, each once, glyph 0 among them).
using CSubsetKey = std::tuple<std::string, int, bool, std::vector<uint32_t>>;

// The subset of the glyphs drawn and the missing glyph, without hinting, which a PDF
// reader does not need, and without the layout tables. The glyphs are numbered anew, so
// that a face of tens of thousands of glyphs gives a subset of the few used: a TrueType
// face's codes reach them through the CIDToGIDMap, a CID-keyed face's by the CIDs the
// subset keeps. Only a CFF face without CIDs keeps its glyph numbers, which are its codes.
// Null when the face cannot be subset. Any thread may make one, each with its own deflater.
std::shared_ptr<const CSubsetProgram> MakeSubset(const CSubsetKey& key, bool cidKeyed,
                                                 CDeflater& deflater);

// Subsetting a face and deflating the subset is most of what a short document costs, and
// the documents of a run mostly use the same glyphs of the same faces: a subset is made
// once for each set of glyphs and kept for a while. Shared by every thread.
class CSubsetCache {
public:
    static CSubsetCache& Get();

    // The kept subset of key, which then stays longest; null when none is kept.
    std::shared_ptr<const CSubsetProgram> Find(const CSubsetKey& key);
    // Whether the subset of key is kept, leaving the order as it is.
    bool Holds(const CSubsetKey& key);
    void Keep(CSubsetKey key, std::shared_ptr<const CSubsetProgram> subset);
    // Drops every subset kept, so that the next ones are made anew (tests compare them).
    void Forget();

    // The deflated bytes of data as deflater makes them, from the last few asked for when
    // the same (a run's documents mostly have the same ToUnicode maps).
    bool Compress(CDeflater& deflater, const std::string& data, std::string* out);

private:
    static constexpr size_t MOST_KEPT = 16;
    std::mutex m_mutex;
    std::list<std::pair<CSubsetKey, std::shared_ptr<const CSubsetProgram>>> m_subsets;
    std::list<std::pair<std::string, std::string>> m_streams;
};

} // namespace pdf
