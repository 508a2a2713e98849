// CMainDialog: the program's main window, a modeless dialog on template 100. It holds the
// current print setup, the queue of files waiting to print, the job printing now and the
// list of finished jobs, and advances printing one job step per idle call (StepQueue).
//
// The object creates its window when constructed and deletes itself once the window has
// been destroyed, posting the quit message that ends the program.
#pragma once

#include "engine/PrintJob.h"
#include "platform/ui/Dialog.h"
#include "settings/PrintSetup.h"
#include "ui/CommandLine.h"
#include "ui/ProgressMeter.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>

class CMainDialog : public CDialog {
public:
    // Loads the start-up setup, creates the window (hidden) and initialises it, command
    // line included. The window may be gone already when an option was invalid.
    CMainDialog();
    ~CMainDialog() override;

    // One idle step of the queue; nonzero while there is more to print.
    BOOL StepQueue();
    // Queues the file named in the file field with a copy of the current setup, and the
    // command line's per-run options over it when given.
    void QueueFile(const CRunOptions* options = nullptr);
    // Queues a job made elsewhere (standard input's) in the same way.
    void QueueJob(std::unique_ptr<CPrintJob> job, const CRunOptions* options = nullptr);
    void AddQueueEntry(CPrintJob* job);
    void RemoveQueueEntry(CPrintJob* job);
    // The index of the job's entry in the queue list, or -1.
    int FindQueueEntry(CPrintJob* job);
    void UpdateQueueButtons();
    void UpdatePrintButton();
    void LoadSelectedSetup();
    void UpdateTitle();
    void SetPaused(BOOL paused);
    // Discards the waiting jobs and cancels the current one.
    void ClearQueue();
    void ProcessCommandLine();
    // A file named on the command line: the window starts minimized and the program ends
    // when the queue is done.
    void StartedWithFiles();
    // "-s NAME" that names no stored setup: says so on standard error.
    void WarnNoSuchSetup(const std::string& name);
    void ShowAbout();
    void Browse();

    CPrintSetup m_setup;
    HICON m_icon = nullptr;
    std::unique_ptr<CPrintJob> m_currentJob;
    std::deque<std::unique_ptr<CPrintJob>> m_queue; // oldest first
    BOOL m_paused = FALSE;
    BOOL m_exitWhenDone = FALSE;
    CProgressMeter m_meter;

protected:
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;
    void OnPaint() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnDropFiles(HDROP drop) override;
    void OnWinIniChange(const char* section) override;
    HICON OnQueryDragIcon() override;

private:
    void RefuseLongPath(const std::string& path);
    void OnSettings();
    void OnDelete();
    void SelectSetupName(const char* name);
    bool CanShowProgress();
    void ShowProgress(bool now);
    // The current job has gone: the window shows none.
    void ShowNoCurrentJob();
    // A finished job leaves the queue list for the completed list (and the run's report).
    void RetireJob(std::unique_ptr<CPrintJob> job);
    // Retires the finishing jobs from the oldest on, as far as their deliveries are done.
    void StepFinishing();

    // Jobs that have ended their documents and wait for their delivery (a file being
    // made durable and named) while the next job prints, and the jobs that finished after
    // them, oldest first: a job is retired only after those before it, so that the report
    // and the completed list keep the queue's order, and only once its file is named.
    struct CFinishing {
        std::unique_ptr<CPrintJob> job;
        bool done = false; // its last step has run
    };
    std::deque<CFinishing> m_finishing;

    std::chrono::steady_clock::time_point m_lastProgressShown{};
    std::string m_statusShown;     // what label 114 shows of the current job
    bool m_progressDue = false;    // the current job has moved on since it was last shown
    bool m_progressHidden = false; // and it was not shown because it could not be seen
};
