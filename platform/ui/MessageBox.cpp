// Message boxes: QMessageBox on a display, standard error without one.
#include "platform/ui/MessageBox.h"

#include "platform/core/Unicode.h"
#include "platform/ui/App.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

MessageBoxMode g_mode = MessageBoxMode::Automatic;

struct CBoxButton {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<CBoxButton> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

size_t DefaultButtonIndex(UINT type, size_t count) {
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < count ? index : 0;
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The toolkit's box leaves room for an icon when there is none, cuts a caption that the
// window manager's buttons share the title bar with, and puts its style's icons on the
// buttons. Here the text stands at the left (beside the icon when there is one), the box
// is as wide as its caption needs, and the buttons carry their texts alone.
void FitBoxLayout(QMessageBox& box, bool hasIcon, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label)
        return;
    if (!hasIcon)
        for (int row = 0; row < grid->rowCount(); ++row)
            if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->spacerItem())
                item->spacerItem()->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, c == column ? 1 : 0);
    // The title bar's buttons and frame take about as much again as a short caption.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    int captionWidth =
        QFontMetrics(titleFont).horizontalAdvance(caption) + 8 * QFontMetrics(titleFont).height();
    grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    grid->invalidate();
}

bool NobodyCanAnswer() {
    if (g_mode == MessageBoxMode::Modal)
        return false;
    const char* mode = std::getenv("QUORVEL_MESSAGE_BOXES");
    if (mode && std::strcmp(mode, "modal") == 0)
        return false;
    return !qApp || !HasDisplay();
}

} // namespace

void SetMessageBoxMode(MessageBoxMode mode) {
    g_mode = mode;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    const char* title = caption ? caption : AfxGetAppName();
    const char* body = text ? text : "";
    std::vector<CBoxButton> buttons = ButtonsOf(type);
    size_t defaultIndex = DefaultButtonIndex(type, buttons.size());
    if (NobodyCanAnswer()) {
        // On a terminal: what came from outside (a file name, an argument) commands
        // nothing. Its lines stay lines.
        std::string shown;
        for (std::string_view rest = body;;) {
            size_t end = rest.find('\n');
            shown += EscapedForTerminal(rest.substr(0, end));
            if (end == std::string_view::npos)
                break;
            shown += '\n';
            rest.remove_prefix(end + 1);
        }
        std::fprintf(stderr, "%s: %s\n", title, shown.c_str());
        std::fflush(stderr);
        return buttons[defaultIndex].id;
    }

    CDispatchScope scope;
    QWidget* parent = IsWindow(owner) && TopLevelOf(owner)->m_widget
                          ? TopLevelOf(owner)->m_widget.data()
                          : MainWindowWidget();
    QMessageBox box(IconOf(type), QString::fromUtf8(title), QString::fromUtf8(body),
                    QMessageBox::NoButton, parent);
    // The text is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const CBoxButton& button : buttons)
        made.emplace_back(box.addButton(button.button), button.id);
    box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex].first));
    for (const auto& [button, id] : made)
        if (id == IDCANCEL || (buttons.size() == 1 && id == IDOK))
            box.setEscapeButton(button);
    FitBoxLayout(box, IconOf(type) != QMessageBox::NoIcon, QString::fromUtf8(title));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, id] : made)
        if (button == clicked)
            return id;
    return buttons.size() == 1 ? buttons[0].id : IDCANCEL;
}
