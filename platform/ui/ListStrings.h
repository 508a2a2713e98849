// Many entries put into a list box or a combo box at once.
#pragma once

#include "platform/ui/Window.h"

#include <string>
#include <vector>

// Adds the texts as LB_ADDSTRING or CB_ADDSTRING of each in turn would, and sends no
// notification. A sorted list that is empty sorts them once instead of searching each
// one's place, so that a list of thousands fills in a moment. Returns the number of
// entries, or LB_ERR when the window is neither a list box nor a combo box.
LRESULT AddListStrings(HWND list, const std::vector<std::string>& texts);
