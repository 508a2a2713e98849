/*
 * Keeps heap blocks behind handles, each the address of a CGlobalBlock record. GlobalAlloc enters
 * the handle in one shared set, the other calls look it up there before following it, and
 * GlobalFree takes it out.
 */
#include "platform/core/GlobalMemory.h"

#include <memory>
#include <new>
#include <unordered_set>

struct CGlobalBlock {
    std::unique_ptr<unsigned char[]> bytes;
    DWORD size = 0;
    int locks = 0;
};

namespace {

// Handles given out and not yet freed: a stale or made-up handle is refused, never
// followed.
std::unordered_set<HGLOBAL>& LiveBlocks() {
    static std::unordered_set<HGLOBAL> blocks;
    return blocks;
}

bool IsBlock(HGLOBAL block) {
    return block && LiveBlocks().count(block) != 0;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    auto block = std::unique_ptr<CGlobalBlock>(new (std::nothrow) CGlobalBlock);
    if (!block)
        return nullptr;
    // A block of 0 bytes still has an address to lock.
    size_t size = bytes ? bytes : 1;
    // The only flag looked at; a block never moves, with GMEM_MOVEABLE or without.
    if (flags & GMEM_ZEROINIT)
        block->bytes.reset(new (std::nothrow) unsigned char[size]());
    else
        block->bytes.reset(new (std::nothrow) unsigned char[size]);
    if (!block->bytes)
        return nullptr;
    // The size asked for: 0 stays 0 though one byte was allocated.
    block->size = bytes;
    HGLOBAL handle = block.release();
    LiveBlocks().insert(handle);
    return handle;
}

void* GlobalLock(HGLOBAL block) {
    if (!IsBlock(block))
        return nullptr;
    ++block->locks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block) {
    if (!IsBlock(block) || block->locks == 0)
        return FALSE;
    --block->locks;
    // After two locks the first unlock gives TRUE, the second FALSE.
    return block->locks > 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL block) {
    return IsBlock(block) ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!IsBlock(block))
        return block;
    // The lock count is not asked: pointers from GlobalLock end here too.
    LiveBlocks().erase(block);
    delete block;
    return nullptr;
}
