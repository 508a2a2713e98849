// WinHelp: the program's own help viewer, a text browser on the HTML help file.
#include "platform/ui/HelpViewer.h"

#include "platform/ui/App.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <string>

namespace {

// A top-level window without a parent that deletes itself when closed. WinHelp creates it on
// demand and reuses it for later requests, while g_viewer tells whether it still exists.
class CHelpViewer : public QWidget {
public:
    CHelpViewer() : QWidget(nullptr, Qt::Window), m_browser(new QTextBrowser(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_browser);
        m_browser->setOpenExternalLinks(false);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(520, 420);
    }

    void Show(const QString& file, const QString& topic) {
        show();
        if (HasDisplay())
            raise();
        activateWindow();
        QUrl url = QUrl::fromLocalFile(file);
        if (!topic.isEmpty())
            url.setFragment(topic);
        // The type is given outright, so the file is read as HTML whatever its extension. The
        // title can be asked for only after this, when the document is loaded.
        m_browser->setSource(url, QTextDocument::HtmlResource);
        if (!topic.isEmpty())
            m_browser->scrollToAnchor(topic);
        // The help file names itself, as the program's caption does; a file without a
        // title gets the application's name.
        QString title = m_browser->documentTitle().trimmed();
        setWindowTitle(
            title.isEmpty() ? QString::fromUtf8(AfxGetAppName()) + QStringLiteral(" Help") : title);
    }

    QTextBrowser* m_browser;
};

// Turns null by itself when the viewer is deleted, whether the user closed it or CloseHelpViewer
// did, so the next request makes a new one. Deleting through it when null does nothing.
QPointer<CHelpViewer> g_viewer;

} // namespace

void CloseHelpViewer() {
    delete g_viewer.data();
}

QWidget* HelpViewerWidget() {
    return g_viewer.data();
}

BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data) {
    // Handled before the file is looked at, so helpFile may be null here.
    if (command == HELP_QUIT) {
        CloseHelpViewer();
        return TRUE;
    }
    // HELP_INDEX has the same value as HELP_CONTENTS and passes; HELP_HELPONHELP returns FALSE
    // without a message.
    if (command != HELP_CONTEXT && command != HELP_CONTENTS)
        return FALSE;
    std::string path = helpFile ? helpFile : "";
    QString file = QString::fromUtf8(path.c_str());
    QFile probe(file);
    // The file is opened only to learn that it can be read; the browser loads it again by its URL.
    if (path.empty() || !probe.open(QIODevice::ReadOnly) || !qApp) {
        std::string message = "Cannot open the help file " + path + ".";
        MessageBox(owner, message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    probe.close();
    if (!g_viewer)
        g_viewer = new CHelpViewer;
    // Data 12 gives the anchor "topic12"; an empty topic leaves the viewer at the top.
    QString topic = command == HELP_CONTEXT ? QStringLiteral("topic%1").arg(data) : QString();
    g_viewer->Show(file, topic);
    return TRUE;
}
