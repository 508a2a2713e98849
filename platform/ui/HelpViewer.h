// Help requests, shown in the program's own help viewer.
//
// A help file is HTML with one anchor per topic: <a name="topic1">, <a name="topic2">, ...
// HELP_CONTEXT opens the viewer (one for the program) at the anchor of topic data,
// HELP_CONTENTS at the top; HELP_QUIT closes it. A help file that cannot be read gets the
// message "Cannot open the help file FILE." and the result FALSE.
#pragma once

#include "platform/core/WinTypes.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;

BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);
