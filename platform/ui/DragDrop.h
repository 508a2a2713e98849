// Files dropped on a window from a file manager.
//
// A window that accepts files gets WM_DROPFILES with an HDROP in wParam for every drop
// that carries at least one local file. The files are listed in the order the drop gives
// them; URLs that are not local files are left out. The handler calls DragFinish; a drop
// left to default handling is finished there.
#pragma once

#include "platform/core/WinTypes.h"

class CDropData;
using HDROP = CDropData*;

void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFF: the number of files. Otherwise copies path index into buffer (cut to
// size - 1 bytes) and returns the bytes copied; a null buffer gives the path's length.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
void DragFinish(HDROP drop);
