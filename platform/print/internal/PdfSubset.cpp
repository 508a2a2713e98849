/*
 * Cuts a font face down to the glyphs of a key, deflates the result, and keeps recent results for
 * later documents. MakeSubset works only on its arguments and locals, so it needs no lock. The
 * cache guards both of its lists with one mutex and never makes a subset itself: when Find returns
 * null, making one and passing it to Keep is left to the caller.
 */
#include "platform/print/internal/PdfSubset.h"

#include "platform/print/internal/FontProgram.h"

namespace pdf {

std::shared_ptr<const CSubsetProgram> MakeSubset(const CSubsetKey& key, bool cidKeyed,
                                                 CDeflater& deflater) {
    const auto& [file, index, keepNumbers, glyphList] = key;
    CSubsetOptions options;
    options.keepNumbers = keepNumbers;
    // A CID-keyed face goes in as its bare CFF, in which readers find a glyph by its CID
    // (in the OpenType form some take the CID for the glyph's number).
    options.bareCff = cidKeyed;
    CFontProgram program;
    if (!MakeFontProgram(file, index, glyphList, options, &program))
        return nullptr;
    auto made = std::make_shared<CSubsetProgram>();
    made->trueType = program.trueType;
    // A TrueType program is never marked bare CFF, even for a CID-keyed face.
    made->bareCff = !program.trueType && cidKeyed;
    made->length = unsigned(program.data.size());
    if (!deflater.Compress(program.data, &made->compressed))
        return nullptr;
    made->newGlyphs.insert(program.glyphs.begin(), program.glyphs.end());
    return made;
}

CSubsetCache& CSubsetCache::Get() {
    static CSubsetCache cache;
    return cache;
}

std::shared_ptr<const CSubsetProgram> CSubsetCache::Find(const CSubsetKey& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_subsets.begin(); it != m_subsets.end(); ++it) {
        if (it->first != key)
            continue;
        // splice relinks the node without copying it, so back() is now the entry just found.
        m_subsets.splice(m_subsets.end(), m_subsets, it); // the latest used stays longest
        return m_subsets.back().second;
    }
    return nullptr;
}

bool CSubsetCache::Holds(const CSubsetKey& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& kept : m_subsets)
        if (kept.first == key)
            return true;
    return false;
}

void CSubsetCache::Keep(CSubsetKey key, std::shared_ptr<const CSubsetProgram> subset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // With 16 kept, the front, the one longest unused, goes; whoever still holds its pointer keeps
    // the subset alive.
    if (m_subsets.size() >= MOST_KEPT)
        m_subsets.pop_front();
    m_subsets.emplace_back(std::move(key), std::move(subset));
}

void CSubsetCache::Forget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subsets.clear();
}

bool CSubsetCache::Compress(CDeflater& deflater, const std::string& data, std::string* out) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [input, output] : m_streams) {
            if (input == data) {
                *out = output;
                return true;
            }
        }
    }
    // Deflated outside the lock so that other threads need not wait; two that miss on the same
    // data both deflate and store it.
    if (!deflater.Compress(data, out))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike Find, a hit above moves nothing, so streams leave in the order they came.
    if (m_streams.size() >= MOST_KEPT)
        m_streams.pop_front();
    m_streams.emplace_back(data, *out);
    return true;
}

} // namespace pdf
