// Icons: the program's icon table, and drawing an icon on a screen context.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/Gdi.h"

#include <cstddef>
#include <span>

struct CIconObject;
using HICON = CIconObject*;

// An icon: an image file (PNG, or anything Qt's image readers take) by path or Qt
// resource path (":/..."), or the encoded image itself in data/size.
struct CIconResource {
    UINT id;
    const char* path;
    const unsigned char* data;
    size_t size;
};

// Adds icons to the table; an ID registered again replaces the earlier entry. The table
// is not copied: it must outlive its use (static data).
void RegisterIcons(std::span<const CIconResource> icons);

// Icons from the table; null when the ID is not registered or its image cannot be read.
// Icons are shared and live as long as the program.
HICON LoadIcon(UINT id);
BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon);
