/*
 * Holds one process-wide error code that SetCommDlgError overwrites and CommDlgExtendedError
 * returns unchanged.
 */
#include "platform/ui/CommDlgError.h"

#include "platform/ui/internal/CommonDialogError.h"

namespace {

DWORD g_lastError = 0;

} // namespace

void SetCommDlgError(DWORD error) {
    g_lastError = error;
}

DWORD CommDlgExtendedError() {
    return g_lastError;
}
