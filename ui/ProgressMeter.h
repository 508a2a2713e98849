// CProgressMeter: the percent bar of the main window. It takes over an empty frame control
// of a dialog and paints it itself: the finished share as a raised bar on the left, the
// rest as a sunken well, and optionally the percentage as centred text.
#pragma once

#include "platform/ui/Wnd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

class CProgressMeter : public CWnd {
public:
    CProgressMeter();
    ~CProgressMeter() override;

    // Takes over control id of dialog; 0 when the dialog has no such control.
    BOOL Attach(CWnd* dialog, int id);
    // The position that stands for a full bar; does not repaint.
    void SetRange(UINT range);
    // Repaints at most REPAINTS_PER_SECOND times a second, however often the position
    // changes: a change that comes sooner is shown with the next change after the pause.
    void SetPos(UINT pos);
    void ShowText(BOOL show);

    uint32_t m_range = 65535;
    uint32_t m_pos = 0;
    BOOL m_showText = TRUE;

    static constexpr int REPAINTS_PER_SECOND = 30;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock the repaint pauses are measured on; the steady clock unless a test sets
    // its own.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

protected:
    void OnPaint() override;

private:
    std::chrono::steady_clock::time_point m_lastRepaint{};
    bool m_repaintDue = false; // a position not yet shown
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
};
