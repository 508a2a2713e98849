// Movable global memory blocks, as the common dialogs exchange their data: a handle that
// stands for a block, locked to reach its bytes and freed by whoever holds it last.
#pragma once

#include "platform/core/WinTypes.h"

struct CGlobalBlock;
using HGLOBAL = CGlobalBlock*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of bytes (zeroed with GMEM_ZEROINIT); null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// The block's bytes, which stay where they are until the last GlobalUnlock; null for a
// handle that is no block.
void* GlobalLock(HGLOBAL block);
// TRUE while the block is still locked.
BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes; 0 for a handle that is no block.
DWORD GlobalSize(HGLOBAL block);
// Null when the block was freed; the handle itself when it was no block.
HGLOBAL GlobalFree(HGLOBAL block);
