#include "ui/MainDialog.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Icon.h"

#include "platform/core/FormatText.h"
#include "platform/ui/App.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "settings/NamedSetups.h"
#include "settings/Profile.h"
#include "ui/AboutDialog.h"
#include "ui/AppTitle.h"
#include "ui/CommandLine.h"
#include "ui/HelpRequest.h"
#include "ui/RunReport.h"
#include "ui/SettingsDialog.h"
#include "ui/SetupCombo.h"
#include "ui/StandardInput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <strings.h>

namespace {

constexpr int kMaxCompleted = 40;
// The completed list's status column, in dialog units from its left edge.
constexpr int kStatusTabStop = 64;
// Paths are held whole: a path cut to fit a smaller buffer would queue another file, or
// none. 4096 is the system's longest path.
constexpr int kPathBufferSize = 4096;
// How long the window's thread waits at a time when it has nothing to do but wait for a
// file to be named.
constexpr std::chrono::milliseconds kDeliveryPoll{1};
// More would not be seen, and painting costs more than printing.
constexpr int kProgressPerSecond = 30;

} // namespace

CMainDialog::CMainDialog() {
    m_icon = ::LoadIcon(IDI_QUORVEL);
    m_setup.Load(g_appProfile, GetStartupSetupName(g_appProfile));
    Create(IDD_MAIN, nullptr);
    DragAcceptFiles(TRUE);
}

CMainDialog::~CMainDialog() = default;

void CMainDialog::PostNcDestroy() {
    delete this;
    PostQuitMessage(0);
}

BOOL CMainDialog::OnInitDialog() {
    HMENU menu = GetSystemMenu(FALSE);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, IDM_ABOUT, "About Quorvel...");

    SetDlgItemText(IDC_CURRENT_FILE, "[none]");
    SetDlgItemText(IDC_CURRENT_STATUS, "");
    m_statusShown.clear();
    int tabStops[1] = {kStatusTabStop};
    SendDlgItemMessage(IDC_COMPLETED, LB_SETTABSTOPS, 1, LPARAM(tabStops));

    m_meter.Attach(this, IDC_METER);
    m_meter.ShowText(FALSE);
    m_meter.SetRange(100);
    m_meter.SetPos(0);

    FillSetupCombo(g_appProfile, GetDlgItem(IDC_SETUP));
    SelectSetupName(m_setup.SetupName.c_str());
    LoadSelectedSetup();
    UpdatePrintButton();
    SetPaused(FALSE);
    UpdateQueueButtons();
    // May destroy the window (an invalid option); nothing of it may be touched after.
    ProcessCommandLine();
    return TRUE;
}

BOOL CMainDialog::OnCommand(UINT id, UINT notifyCode) {
    switch (id) {
    case IDC_SETUP:
        if (notifyCode == CBN_SELCHANGE)
            LoadSelectedSetup();
        return TRUE;
    case IDC_FILE:
        if (notifyCode == EN_CHANGE)
            UpdatePrintButton();
        return TRUE;
    case IDC_QUEUE:
        if (notifyCode == LBN_SELCHANGE)
            UpdateQueueButtons();
        return TRUE;
    default:
        break;
    }
    if (notifyCode != BN_CLICKED)
        return CDialog::OnCommand(id, notifyCode);
    switch (id) {
    case IDC_PRINT:
        QueueFile();
        return TRUE;
    case IDC_SETTINGS:
        OnSettings();
        return TRUE;
    case IDC_HELP:
        RequestHelp(kHelpMain);
        return TRUE;
    case IDC_BROWSE:
        Browse();
        return TRUE;
    case IDC_DELETE:
        OnDelete();
        return TRUE;
    case IDC_DELETE_ALL:
        ClearQueue();
        return TRUE;
    case IDC_PAUSE:
        SetPaused(TRUE);
        return TRUE;
    case IDC_RESUME:
        SetPaused(FALSE);
        return TRUE;
    case IDC_EXIT:
        DestroyWindow();
        return TRUE;
    case IDM_ABOUT:
        ShowAbout();
        return TRUE;
    default:
        return CDialog::OnCommand(id, notifyCode);
    }
}

BOOL CMainDialog::StepQueue() {
    // A window shown again (restored, or made visible) catches up with the job at once.
    if (m_progressHidden && CanShowProgress())
        ShowProgress(true);
    if (m_paused)
        return FALSE;
    StepFinishing();
    BOOL more = FALSE;
    if (m_currentJob) {
        if (!m_currentJob->Step()) {
            std::unique_ptr<CPrintJob> job = std::move(m_currentJob);
            ShowNoCurrentJob();
            if (m_finishing.empty())
                RetireJob(std::move(job));
            else
                m_finishing.push_back({std::move(job), true});
        } else if (m_currentJob->IsDelivering()) {
            // Its file is made durable and named meanwhile: the next job starts now.
            m_finishing.push_back({std::move(m_currentJob), false});
            ShowNoCurrentJob();
        } else {
            ShowProgress(false);
            more = TRUE;
        }
    }
    if (!m_currentJob && !more && !m_queue.empty()) {
        m_currentJob = std::move(m_queue.front());
        m_queue.pop_front();
        SetDlgItemText(IDC_CURRENT_FILE, m_currentJob->m_fileName.c_str());
        if (SendDlgItemMessage(IDC_QUEUE, LB_GETCURSEL) == LB_ERR) {
            int index = FindQueueEntry(m_currentJob.get());
            if (index != -1) {
                SendDlgItemMessage(IDC_QUEUE, LB_SETCURSEL, WPARAM(index));
                UpdateQueueButtons();
            }
        }
        m_meter.ShowText(TRUE);
        // The new job's first status is shown as soon as it has one.
        m_lastProgressShown = {};
        more = TRUE;
    }
    if (!m_finishing.empty()) {
        // Nothing to do but wait for a delivery: the window's thread need not spin.
        if (!more)
            std::this_thread::sleep_for(kDeliveryPoll);
        more = TRUE;
    }
    if (m_exitWhenDone && !more) {
        // Destroying the window deletes this object: nothing of it may be touched after.
        DestroyWindow();
        return FALSE;
    }
    return more;
}

void CMainDialog::ShowNoCurrentJob() {
    m_progressDue = m_progressHidden = false;
    SetDlgItemText(IDC_CURRENT_FILE, "[none]");
    SetDlgItemText(IDC_CURRENT_STATUS, "");
    m_statusShown.clear();
    m_meter.ShowText(FALSE);
    m_meter.SetPos(0);
}

void CMainDialog::RetireJob(std::unique_ptr<CPrintJob> job) {
    if (m_exitWhenDone)
        g_runReport.JobFinished(*job);
    RemoveQueueEntry(job.get());
    std::string entry = job->m_fileName + "\t" + job->m_status;
    SendDlgItemMessage(IDC_COMPLETED, LB_ADDSTRING, 0, LPARAM(entry.c_str()));
    auto count = int(SendDlgItemMessage(IDC_COMPLETED, LB_GETCOUNT));
    SendDlgItemMessage(IDC_COMPLETED, LB_SETTOPINDEX, WPARAM(count - 1));
    if (SendDlgItemMessage(IDC_COMPLETED, LB_GETCOUNT) > kMaxCompleted)
        SendDlgItemMessage(IDC_COMPLETED, LB_DELETESTRING, 0);
}

void CMainDialog::StepFinishing() {
    while (!m_finishing.empty()) {
        CFinishing& oldest = m_finishing.front();
        if (!oldest.done && oldest.job->Step())
            return;
        std::unique_ptr<CPrintJob> job = std::move(oldest.job);
        m_finishing.pop_front();
        RetireJob(std::move(job));
    }
}

// Only a window that can be seen is worth painting: a minimized one, or one never shown
// (a run without a display), would repaint for nobody.
bool CMainDialog::CanShowProgress() {
    return IsWindowVisible() && !IsIconic();
}

// The current job's status text and percentage, at most kProgressPerSecond times a second
// (printing steps run thousands of times a second), and only where they can be seen; what
// is held back is shown by the next step that may show it.
void CMainDialog::ShowProgress(bool now) {
    if (!m_currentJob)
        return;
    if (!CanShowProgress()) {
        m_progressDue = m_progressHidden = true;
        return;
    }
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - m_lastProgressShown < std::chrono::milliseconds(1000) / kProgressPerSecond) {
        m_progressDue = true;
        return;
    }
    m_progressDue = m_progressHidden = false;
    m_lastProgressShown = time;
    if (m_currentJob->m_status != m_statusShown) {
        m_statusShown = m_currentJob->m_status;
        SetDlgItemText(IDC_CURRENT_STATUS, m_statusShown.c_str());
    }
    m_meter.SetPos(UINT(m_currentJob->GetPercent()));
}

// A path cut to fit would name another file, or none: it is refused with a message.
void CMainDialog::RefuseLongPath(const std::string& path) {
    std::string message = FormatText("File name too long: %s", path.c_str());
    MessageBox(message.c_str(), nullptr, MB_OK);
}

void CMainDialog::QueueFile(const CRunOptions* options) {
    const std::string path = ::GetDlgItemString(m_hWnd, IDC_FILE);
    if (path.size() >= size_t(kPathBufferSize)) {
        RefuseLongPath(path);
        return;
    }
    auto job = std::make_unique<CPrintJob>();
    job->SetFile(path);
    QueueJob(std::move(job), options);
}

void CMainDialog::QueueJob(std::unique_ptr<CPrintJob> job, const CRunOptions* options) {
    job->SetSetup(m_setup);
    // The queue goes on while a finished job's file is named (StepQueue).
    job->m_deliverAside = true;
    if (options) {
        ApplyRunOptions(*options, job->m_setup, job->m_copies);
        job->m_pageRanges = options->pages;
    }
    CPrintJob* queued = job.get();
    m_queue.push_back(std::move(job));
    AddQueueEntry(queued);
}

void CMainDialog::AddQueueEntry(CPrintJob* job) {
    LRESULT index =
        SendDlgItemMessage(IDC_QUEUE, LB_ADDSTRING, 0, LPARAM(job->DisplayName().c_str()));
    if (index != LB_ERR)
        SendDlgItemMessage(IDC_QUEUE, LB_SETITEMDATA, WPARAM(index), LPARAM(job));
    UpdateQueueButtons();
}

void CMainDialog::RemoveQueueEntry(CPrintJob* job) {
    int index = FindQueueEntry(job);
    if (index != -1)
        SendDlgItemMessage(IDC_QUEUE, LB_DELETESTRING, WPARAM(index));
    UpdateQueueButtons();
}

int CMainDialog::FindQueueEntry(CPrintJob* job) {
    auto count = int(SendDlgItemMessage(IDC_QUEUE, LB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (SendDlgItemMessage(IDC_QUEUE, LB_GETITEMDATA, WPARAM(i)) == LPARAM(job))
            return i;
    return -1;
}

void CMainDialog::UpdateQueueButtons() {
    ::EnableWindow(GetDlgItem(IDC_DELETE), SendDlgItemMessage(IDC_QUEUE, LB_GETCURSEL) != LB_ERR);
    ::EnableWindow(GetDlgItem(IDC_DELETE_ALL), SendDlgItemMessage(IDC_QUEUE, LB_GETCOUNT) != 0);
}

void CMainDialog::UpdatePrintButton() {
    if (::GetWindowTextLength(GetDlgItem(IDC_FILE)) > 0) {
        ::EnableWindow(GetDlgItem(IDC_PRINT), TRUE);
        SendMessage(DM_SETDEFID, IDC_PRINT);
    } else {
        ::EnableWindow(GetDlgItem(IDC_PRINT), FALSE);
        SendMessage(DM_SETDEFID, IDC_BROWSE);
    }
}

void CMainDialog::LoadSelectedSetup() {
    // The name whole, however long: a name cut to a buffer would load another setup.
    const std::string name = ::GetDlgItemString(m_hWnd, IDC_SETUP);
    if (!name.empty())
        m_setup.Load(g_appProfile, name);
    UpdateTitle();
}

void CMainDialog::UpdateTitle() {
    std::string title = g_appTitle;
    if (!m_setup.SetupName.empty())
        title += " [" + m_setup.SetupName + "]";
    SetWindowText(title.c_str());
}

void CMainDialog::SetPaused(BOOL paused) {
    m_paused = paused;
    // A paused job shows where it stopped.
    if (paused && m_progressDue && CanShowProgress())
        ShowProgress(true);
    ::EnableWindow(GetDlgItem(IDC_PAUSE), !paused);
    ::EnableWindow(GetDlgItem(IDC_RESUME), paused);
}

void CMainDialog::ClearQueue() {
    SendDlgItemMessage(IDC_QUEUE, LB_RESETCONTENT);
    m_queue.clear();
    if (m_currentJob)
        m_currentJob->Cancel();
    UpdateQueueButtons();
}

void CMainDialog::ProcessCommandLine() {
    CCommandLineScan scan = ScanCommandLine(AfxGetArgc(), AfxGetArgv(), StandardInputImplied());
    // A command line that cannot run was refused before the window was made.
    for (const CCommandItem& item : scan.m_items) {
        switch (item.kind) {
        case CCommandItem::Kind::File: {
            SetDlgItemText(IDC_FILE, item.argument.c_str());
            size_t queued = m_queue.size();
            QueueFile(&item.options);
            if (m_queue.size() == queued)
                g_runReport.Refused(); // its message has been shown
            StartedWithFiles();
            break;
        }
        case CCommandItem::Kind::Setup:
            if (SendDlgItemMessage(IDC_SETUP, CB_SELECTSTRING, WPARAM(-1),
                                   LPARAM(item.argument.c_str())) == CB_ERR)
                WarnNoSuchSetup(item.argument);
            LoadSelectedSetup();
            break;
        case CCommandItem::Kind::StandardInput: {
            std::string error;
            std::string saved = SaveStandardInput(error);
            if (saved.empty())
                g_runReport.Failure("(standard input): " + error);
            else
                QueueJob(std::make_unique<CStandardInputJob>(saved), &item.options);
            // Like a file that cannot be opened: the program still ends when done.
            StartedWithFiles();
            break;
        }
        case CCommandItem::Kind::Quiet:
            g_runReport.SetQuiet(true);
            break;
        case CCommandItem::Kind::Invalid: {
            g_runReport.UsageError();
            std::string message = FormatText("Invalid option: %s", item.argument.c_str());
            MessageBox(message.c_str(), nullptr, MB_OK);
            DestroyWindow();
            return;
        }
        }
    }
}

// The files after it print with the setup selected before, as the window shows it.
void CMainDialog::WarnNoSuchSetup(const std::string& name) {
    std::string used = m_setup.SetupName.empty() ? "the default settings"
                                                 : "the setup \"" + m_setup.SetupName + "\"";
    std::fputs(
        ("quorvel: -s: no stored setup begins with \"" + name + "\"; printing with " + used + "\n")
            .c_str(),
        stderr);
}

void CMainDialog::StartedWithFiles() {
    m_exitWhenDone = TRUE;
    if (CWinApp* app = AfxGetApp())
        app->m_nCmdShow = SW_MINIMIZE;
}

void CMainDialog::ShowAbout() {
    CAboutDialog about;
    about.DoModal();
}

void CMainDialog::OnSettings() {
    EditSetup(m_setup);
    // Save, Delete and Default act on the stored setups whatever the dialog returned.
    FillSetupCombo(g_appProfile, GetDlgItem(IDC_SETUP));
    SelectSetupName(m_setup.SetupName.c_str());
    UpdateTitle();
}

void CMainDialog::OnDelete() {
    LRESULT index = SendDlgItemMessage(IDC_QUEUE, LB_GETCURSEL);
    if (index == LB_ERR)
        return;
    auto* job =
        reinterpret_cast<CPrintJob*>(SendDlgItemMessage(IDC_QUEUE, LB_GETITEMDATA, WPARAM(index)));
    if (job == m_currentJob.get()) {
        // Its entry stays until StepQueue retires the cancelled job.
        m_currentJob->Cancel();
        return;
    }
    auto it = std::find_if(
        m_queue.begin(), m_queue.end(),
        [job](const std::unique_ptr<CPrintJob>& queued) { return queued.get() == job; });
    if (it == m_queue.end())
        return;
    std::unique_ptr<CPrintJob> removed = std::move(*it);
    m_queue.erase(it);
    RemoveQueueEntry(removed.get());
}

void CMainDialog::SelectSetupName(const char* name) {
    // From the start of the list: the first entry that begins with the name, any case.
    SendDlgItemMessage(IDC_SETUP, CB_SELECTSTRING, WPARAM(-1), LPARAM(name));
}

void CMainDialog::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, WPARAM(dc));
    DrawIcon(dc, 0, 0, m_icon);
    EndPaint(m_hWnd, &paint);
}

void CMainDialog::OnClose() {
    DestroyWindow();
}

void CMainDialog::OnDestroy() {
    // The files of the jobs that have ended their documents are whole: they are named
    // before the program goes.
    for (CFinishing& finishing : m_finishing) {
        if (!finishing.done)
            while (finishing.job->Step())
                std::this_thread::sleep_for(kDeliveryPoll);
        if (m_exitWhenDone)
            g_runReport.JobFinished(*finishing.job);
    }
    m_finishing.clear();
    if (m_exitWhenDone)
        for (const std::unique_ptr<CPrintJob>& job : m_queue)
            g_runReport.JobDiscarded(*job);
    ClearQueue();
    // The cancelled job runs to its end here, so that its printer document is aborted
    // before the program goes.
    if (m_currentJob) {
        while (m_currentJob->Step()) {
        }
        if (m_exitWhenDone)
            g_runReport.JobFinished(*m_currentJob);
    }
    RequestHelp(0, HELP_QUIT);
    Default();
}

void CMainDialog::OnSysCommand(UINT id, LPARAM lParam) {
    if (id == IDM_ABOUT) {
        ShowAbout();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CMainDialog::OnDropFiles(HDROP drop) {
    UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    std::string path;
    for (UINT i = 0; i < count; ++i) {
        if (DragQueryFile(drop, i, nullptr, 0) >= UINT(kPathBufferSize)) {
            path.assign(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
            path.resize(DragQueryFile(drop, i, path.data(), UINT(path.size())));
            RefuseLongPath(path);
            continue;
        }
        path.assign(kPathBufferSize, '\0');
        path.resize(DragQueryFile(drop, i, path.data(), kPathBufferSize));
        SetDlgItemText(IDC_FILE, path.c_str());
        QueueFile();
    }
    DragFinish(drop);
}

void CMainDialog::OnWinIniChange(const char* section) {
    if (!m_setup.Printer.Default || !section || strcasecmp(section, "windows") != 0)
        return;
    // Only the current setup follows the new default printer; queued jobs keep theirs.
    m_setup.Printer.LoadDefaultPrinter();
}

HICON CMainDialog::OnQueryDragIcon() {
    return m_icon;
}
