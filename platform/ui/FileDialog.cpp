// The open-file dialog on QFileDialog.
#include "platform/ui/FileDialog.h"

#include "platform/ui/App.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/internal/CommonDialogError.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/TextConversion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace {

// The longest path the system takes, NUL included.
constexpr size_t kPathBufferSize = 4096;

struct CFileType {
    std::string description;
    std::string patterns;
};

// The pairs up to the empty description that ends the list.
std::vector<CFileType> ParseFilter(const char* filter) {
    std::vector<CFileType> types;
    if (!filter)
        return types;
    const char* p = filter;
    while (*p) {
        CFileType type;
        type.description = p;
        p += type.description.size() + 1;
        type.patterns = p;
        p += type.patterns.size() + 1;
        types.push_back(std::move(type));
    }
    return types;
}

// What the toolkit's filter syntax can hold inside the parentheses of a filter; a
// pattern character outside it (a space included, which would split the pattern) stands
// for any one character. Brackets would be character classes there: they go the same way.
bool IsPlainPatternChar(QChar c) {
    if (c.unicode() > 0x7F)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringView(u"_.,*?+#-@{}/!<>$%&=^~:|").contains(c);
}

// The toolkit's patterns for one ";"-separated list: a pattern ending in ".*" matches
// names without an extension too, so "*.*" becomes "*" and "read*.*" "read*". An empty
// list matches no file ("/" is in no file's name).
QStringList ToolkitPatterns(const std::string& list) {
    QStringList patterns;
    auto add = [&patterns](const QString& pattern) {
        if (!pattern.isEmpty() && !patterns.contains(pattern))
            patterns.append(pattern);
    };
    for (const QString& piece : FromUtf8(list.c_str()).split(u';')) {
        QString pattern = piece.trimmed();
        for (QChar& c : pattern)
            if (!IsPlainPatternChar(c))
                c = u'?';
        if (pattern.size() > 2 && pattern.endsWith(QStringLiteral(".*"))) {
            QString base = pattern.chopped(2);
            add(base);
            if (!base.endsWith(u'*'))
                add(pattern);
        } else {
            add(pattern);
        }
    }
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("/"));
    return patterns;
}

// "Description (patterns)": the dialog shows the description alone (HideNameFilterDetails)
// and filters by what stands in the last parentheses.
QStringList ToolkitFilters(const std::vector<CFileType>& types) {
    QStringList filters;
    for (const CFileType& type : types)
        filters.append(FromUtf8(type.description.c_str()) + QStringLiteral(" (") +
                       ToolkitPatterns(type.patterns).join(u' ') + u')');
    return filters;
}

// The folder to open and the name to show, from the initial name.
void PlaceInitialName(QFileDialog& dialog, const char* initialName, const char* initialDir) {
    QString name = QFile::decodeName(initialName);
    QString folder =
        initialDir && *initialDir ? QFile::decodeName(initialDir) : QDir::currentPath();
    if (name.isEmpty()) {
        dialog.setDirectory(folder);
        return;
    }
    QFileInfo info(QDir::current(), name);
    if (info.isDir()) {
        dialog.setDirectory(info.absoluteFilePath());
        return;
    }
    QFileInfo parent(info.absolutePath());
    dialog.setDirectory(parent.isDir() ? parent.absoluteFilePath() : folder);
    dialog.selectFile(info.fileName());
}

QWidget* OwnerWidget(HWND owner) {
    if (IsWindow(owner) && TopLevelOf(owner)->m_widget)
        return TopLevelOf(owner)->m_widget.data();
    return MainWindowWidget();
}

BOOL Fail(DWORD error) {
    SetCommDlgError(error);
    return FALSE;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    SetCommDlgError(0);
    if (!ofn)
        return Fail(CDERR_INITIALIZATION);
    if (ofn->lStructSize != sizeof(OPENFILENAME))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || !qApp)
        return Fail(CDERR_INITIALIZATION);

    CDispatchScope scope;
    QFileDialog dialog(OwnerWidget(ofn->hwndOwner),
                       FromUtf8(ofn->lpstrTitle ? ofn->lpstrTitle : "Open"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (!HasDisplay())
        options |= QFileDialog::DontUseNativeDialog;
    dialog.setOptions(options);

    std::vector<CFileType> types = ParseFilter(ofn->lpstrFilter);
    QStringList filters = ToolkitFilters(types);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        DWORD index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= DWORD(filters.size())
                          ? ofn->nFilterIndex
                          : 1;
        dialog.selectNameFilter(filters[qsizetype(index - 1)]);
    }
    if (options & QFileDialog::DontUseNativeDialog) {
        // Room for the names, sizes and dates; places of the user's own, not the folders
        // other runs happened to visit.
        dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 480)));
        // Sizes and dates are shown whole; the names take the room that is left.
        if (auto* list = dialog.findChild<QTreeView*>()) {
            QHeaderView* header = list->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        dialog.setSidebarUrls(
            {QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())});
    }
    std::string initialName(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    PlaceInitialName(dialog, initialName.c_str(), ofn->lpstrInitialDir);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FALSE;
    QFileInfo chosen(dialog.selectedFiles().constFirst());
    std::string path = QFile::encodeName(chosen.absoluteFilePath()).toStdString();
    // A desktop's own dialog may let a name through that the program asked not to see,
    // and a name the toolkit could not decode comes back as another name.
    struct stat status {};
    if ((ofn->Flags & OFN_FILEMUSTEXIST) &&
        (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)))
        return Fail(FNERR_INVALIDFILENAME);
    if (path.size() + 1 > ofn->nMaxFile)
        return Fail(FNERR_BUFFERTOOSMALL);
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);

    qsizetype chosenType = filters.indexOf(dialog.selectedNameFilter());
    if (chosenType >= 0)
        ofn->nFilterIndex = DWORD(chosenType + 1);
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    ofn->nFileOffset = WORD(nameStart);
    ofn->nFileExtension = dot != std::string::npos && dot > nameStart ? WORD(dot + 1) : WORD(0);
    return TRUE;
}

// --- CFileDialog ------------------------------------------------------------------------

CFileDialog::CFileDialog(const char* fileName, DWORD flags, const char* filter, CWnd* parent)
    : m_fileName(kPathBufferSize, '\0') {
    if (filter) {
        m_filter = filter;
        std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
        // A filter without its closing "|" still ends where the text does.
        m_filter.append(2, '\0');
    }
    if (fileName)
        std::strncpy(m_fileName.data(), fileName, m_fileName.size() - 1);
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_fileName.data();
    m_ofn.nMaxFile = DWORD(m_fileName.size());
    m_ofn.Flags = flags;
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal() {
    return GetOpenFileName(&m_ofn) ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const {
    return std::string(m_fileName.data(), strnlen(m_fileName.data(), m_fileName.size()));
}
