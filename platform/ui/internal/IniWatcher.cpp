// WM_WININICHANGE: win.ini is watched in the windows directory while top-level windows
// exist, and every section whose contents changed on disk, whoever changed the file, is
// announced to them by name.
#include "platform/core/PrivateProfile.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

namespace {

struct CIniSection {
    std::string name;
    std::string key; // the name in lower case: section names ignore letter case
    std::vector<std::string> lines;
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::vector<CIniSection> ReadSections(const QString& path) {
    std::vector<CIniSection> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sections;
    QByteArray bytes = file.readAll();
    std::string text(bytes.constData(), size_t(bytes.size()));
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            sections.push_back({name, Lower(name), {}});
            continue;
        }
        if (!sections.empty())
            sections.back().lines.push_back(line);
    }
    return sections;
}

const CIniSection* FindSection(const std::vector<CIniSection>& sections, const std::string& key) {
    for (const CIniSection& section : sections)
        if (section.key == key)
            return &section;
    return nullptr;
}

// Changed or added sections in the new file's order, then the removed ones.
std::vector<std::string> ChangedSections(const std::vector<CIniSection>& before,
                                         const std::vector<CIniSection>& after) {
    std::vector<std::string> names;
    for (const CIniSection& section : after) {
        const CIniSection* old = FindSection(before, section.key);
        // A section written twice in the file counts once, as the profile functions read it.
        if (FindSection(after, section.key) != &section)
            continue;
        if (!old || old->lines != section.lines)
            names.push_back(section.name);
    }
    for (const CIniSection& section : before)
        if (FindSection(before, section.key) == &section && !FindSection(after, section.key))
            names.push_back(section.name);
    return names;
}

class CIniWatcher : public QObject {
public:
    explicit CIniWatcher(const std::string& directory)
        : QObject(qApp), m_directory(directory),
          m_file(QString::fromStdString(directory + "/win.ini")) {
        m_sections = ReadSections(m_file);
        m_watcher.addPath(QString::fromStdString(directory));
        WatchFile();
        // An editor may write the file in several steps: compare once they have settled.
        m_settle.setSingleShot(true);
        m_settle.setInterval(30);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this] { m_settle.start(); });
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
        connect(&m_settle, &QTimer::timeout, this, [this] { Compare(); });
    }

    const std::string& Directory() const { return m_directory; }
    // Before deleteLater: announce nothing more.
    void Stop() {
        m_settle.stop();
        m_watcher.blockSignals(true);
        m_settle.blockSignals(true);
    }

private:
    void WatchFile() {
        // The profile functions replace the file by rename, which ends a watch on it.
        if (!m_watcher.files().contains(m_file) && QFile::exists(m_file))
            m_watcher.addPath(m_file);
    }

    void Compare() {
        WatchFile();
        std::vector<CIniSection> now = ReadSections(m_file);
        std::vector<std::string> changed = ChangedSections(m_sections, now);
        m_sections = std::move(now);
        if (changed.empty())
            return;
        QPointer<CIniWatcher> alive(this);
        CDispatchScope scope;
        for (const std::string& name : changed) {
            for (HWND window : TopLevelWindows())
                SendMessage(window, WM_WININICHANGE, 0, LPARAM(name.c_str()));
            if (!alive)
                return;
        }
    }

    std::string m_directory;
    QString m_file;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::vector<CIniSection> m_sections;
};

QPointer<CIniWatcher> g_watcher;

} // namespace

void UpdateIniWatcher() {
    if (!qApp)
        return;
    if (TopLevelWindows().empty()) {
        if (g_watcher) {
            g_watcher->Stop();
            g_watcher->deleteLater(); // it may be the one announcing a change right now
        }
        g_watcher = nullptr;
        return;
    }
    std::string directory = GetWindowsDirectory();
    if (g_watcher && g_watcher->Directory() == directory)
        return;
    if (g_watcher) {
        g_watcher->Stop();
        g_watcher->deleteLater();
    }
    g_watcher = new CIniWatcher(directory);
}

void StopIniWatcher() {
    delete g_watcher.data();
    g_watcher = nullptr;
}
