// The reason the last common dialog failed, as CommDlgExtendedError reports it.
#pragma once

#include "platform/core/WinTypes.h"

void SetCommDlgError(DWORD error);
