// List boxes and combo boxes: their entries behind one interface (CStringListOps), and
// the list messages, which list boxes and combo boxes share.
#pragma once

#include "platform/ui/internal/PlatformWindow.h"

#include <QComboBox>
#include <QListWidget>

#include <memory>

class CSimpleCombo;

// Selects row index (-1: none) and scrolls it into view; the row selected, or -1.
void SelectListRow(QListWidget* list, int index);
int SelectedListRow(const QListWidget* list);

std::unique_ptr<CStringListOps> MakeListOps(QListWidget* list);
std::unique_ptr<CStringListOps> MakeListOps(CSimpleCombo* combo);
std::unique_ptr<CStringListOps> MakeListOps(QComboBox* combo);

// The texts added to a list box or combo box as its add message would add them one after
// another, without notifications; the number of entries then, or LB_ERR when the window
// is neither.
LRESULT AddListEntries(HWND window, const QList<QString>& texts);

LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
