// Files dropped on a window: the local files of a drop, handed over as an HDROP.
#include "platform/ui/DragDrop.h"

#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/TextConversion.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <unordered_map>

class CDropData {
public:
    std::vector<std::string> m_files;
};

namespace {

std::unordered_map<const CDropData*, std::unique_ptr<CDropData>> g_drops; // not finished yet

CDropData* FindDrop(HDROP drop) {
    auto it = g_drops.find(drop);
    return it == g_drops.end() ? nullptr : it->second.get();
}

// The path of a "file:" URL of the list as the bytes the URL escapes ("file:///a/%FF"),
// or empty. Read from the list itself: the toolkit's URLs decode paths as UTF-8 and
// would lose every byte of a name in another encoding.
std::string LocalPathOf(QByteArray line) {
    line = line.trimmed();
    if (!line.startsWith("file://"))
        return {};
    line.remove(0, 7);
    // The host: none, or this machine.
    if (line.startsWith("localhost/"))
        line.remove(0, 9);
    if (!line.startsWith('/'))
        return {};
    return QByteArray::fromPercentEncoding(line).toStdString();
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    const QByteArray list = data->data(QStringLiteral("text/uri-list"));
    if (!list.isEmpty()) {
        for (const QByteArray& line : list.split('\n')) {
            if (line.startsWith('#'))
                continue;
            std::string path = LocalPathOf(line);
            // A path with a NUL byte names no file.
            if (!path.empty() && path.find('\0') == std::string::npos)
                files.push_back(std::move(path));
        }
        return files;
    }
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}

} // namespace

bool DropHasFiles(const QMimeData* data) {
    return !LocalFiles(data).empty();
}

void DeliverDrop(HWND window, const QMimeData* data) {
    std::vector<std::string> files = LocalFiles(data);
    if (files.empty() || !IsWindow(window))
        return;
    auto drop = std::make_unique<CDropData>();
    drop->m_files = std::move(files);
    HDROP handle = drop.get();
    g_drops.emplace(handle, std::move(drop));
    SendMessage(window, WM_DROPFILES, WPARAM(handle), 0);
}

void FreeAllDrops() {
    g_drops.clear();
}

void DragAcceptFiles(HWND window, BOOL accept) {
    if (!IsWindow(window))
        return;
    window->m_acceptFiles = accept != FALSE;
    if (window->m_widget)
        window->m_widget->setAcceptDrops(window->m_acceptFiles);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    CDropData* data = FindDrop(drop);
    if (!data)
        return 0;
    if (index == 0xFFFF)
        return UINT(data->m_files.size());
    if (index >= data->m_files.size())
        return 0;
    const std::string& path = data->m_files[index];
    // The count is 16-bit: a longer path says it needs the most it can.
    if (!buffer)
        return UINT(std::min<size_t>(path.size(), 0xFFFF));
    return UINT(CopyText(path, buffer, int(size)));
}

void DragFinish(HDROP drop) {
    g_drops.erase(drop);
}
