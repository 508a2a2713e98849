// The window object the program derives from: every message to its window reaches
// WindowProc first. The base WindowProc hands the messages below to the virtual handlers;
// a handler that is not overridden, and every other message, gets the window's default
// handling (Default, DefWindowProc).
//
// Inside a CWnd the members hide the free functions of the same name: call those as
// ::EnableWindow(GetDlgItem(116), FALSE).
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

class CWnd {
public:
    CWnd();
    // A window that this object created is destroyed with it; a control it took over is
    // only given back.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    // The object attached to a window, or null.
    static CWnd* FromHandle(HWND window);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own handling of a message.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc of the message being handled now.
    LRESULT Default();

    // Takes over the dialog's control id: its messages reach this object first. FALSE
    // when the dialog has no such control or another object has it already.
    BOOL SubclassDlgItem(int id, CWnd* parent);
    HWND UnsubclassWindow();

    BOOL DestroyWindow();
    BOOL ShowWindow(int16_t command);
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable);
    void SetWindowText(const char* text);
    int GetWindowText(char* buffer, int size) const;
    int GetWindowTextLength() const;
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    void GetClientRect(RECT* rect) const;
    HWND SetFocus();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    HWND GetDlgItem(int id) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetDlgItemText(int id, const char* text);
    int GetDlgItemText(int id, char* buffer, int size) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);

    HMENU GetSystemMenu(BOOL revert) const;
    void DragAcceptFiles(BOOL accept = TRUE);
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = 0);

protected:
    // WM_COMMAND: TRUE when handled; the base handles nothing.
    virtual BOOL OnCommand(UINT id, UINT notifyCode);
    virtual void OnPaint();
    virtual void OnClose();
    virtual void OnDestroy();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnDropFiles(HDROP drop);
    virtual void OnWinIniChange(const char* section);
    virtual HICON OnQueryDragIcon();
    virtual void OnSetFocus(HWND previous);
    virtual void OnKillFocus(HWND next);
    // Called after the window is gone and this object detached from it; an object that
    // owns itself deletes itself here.
    virtual void PostNcDestroy();

private:
    friend class CWindowObjects;
    bool m_createdWindow = false; // this object created m_hWnd (rather than took it over)
    int m_creating = 0;           // inside its own Create
};
