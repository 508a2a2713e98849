/*
 * Drives the application's windows from code and reads back what they show, as pixels or as UTF-8
 * strings. Functions that take an HWND turn it into its Qt widget first and do nothing, or return
 * an empty result, when there is none; those for message boxes, file dialogs and menus take no
 * handle and ask Qt for the modal or popup widget active at that moment. Input events are sent
 * synchronously, so their handlers have run when the call returns, while timers, posted events and
 * deferred deletions wait for an event loop to turn. An action queued with RunLater can therefore
 * answer a modal dialog that blocks its opener.
 */
#include "platform/testing/WindowTesting.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

// QtGui's own entry for a key press that may be a shortcut (what QtTest sends first).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

#include <algorithm>

namespace {

// IsWindow comes before the dereference, so that a handle no longer in use is not read. The widget
// itself may still be null, so callers test the result.
QWidget* WidgetOf(HWND window) {
    return IsWindow(window) ? window->m_widget.data() : nullptr;
}

// A dialog's keys go to its focused control.
QWidget* KeyTarget(HWND window) {
    QWidget* widget = WidgetOf(window);
    if (!widget)
        return nullptr;
    // focusWidget() is the child that last took the focus in this window, even while the window is
    // not the active one. A handle to a child control skips this and gets the keys itself.
    if (widget->isWindow() && widget->focusWidget())
        return widget->focusWidget();
    return widget;
}

// Returns 0 for a key that has no translation here, which SimulateKey takes as nothing to send.
// Letters and digits pass through unchanged because Qt numbers them by their upper-case character
// codes: 'A' is 0x41 in both.
int QtKey(UINT key) {
    switch (key) {
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_F4:
        return Qt::Key_F4;
    default:
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
            return int(key);
        return 0;
    }
}

// Sends a shortcut, or else a press and a release. Handlers run inside sendEvent and may delete
// the target (Escape closing a dialog, say), so the QPointer is checked before the release goes
// out.
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QPointer<QWidget> alive(target);
    // A key that is a shortcut (Alt and a mnemonic) goes to the shortcut, as from a keyboard.
    QWindow* window = target->window()->windowHandle();
    // True means that a shortcut took the key, and the widget must then not see it as well. A
    // widget whose window has no native handle yet gets the plain press and release.
    if (window && qt_sendShortcutOverrideEvent(window, 0, key, modifiers, text, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (!alive)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// The position is in the target's own coordinates. As in SendKey, the press may destroy the
// target, and the release is then left out.
void Click(QWidget* target, QPoint position) {
    QPointer<QWidget> alive(target);
    QPointF local(position);
    QPointF global(target->mapToGlobal(position));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (!alive)
        return;
    // The buttons argument is the state after the event: the left button is held after the press,
    // none after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Only the modal widget on top counts: a message box with another modal dialog over it is not
// found, and the result is null.
QMessageBox* OpenMessageBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QFileDialog* OpenFileDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// Finds the box by the object name that Qt gives it in its own widget-based file dialog. Null when
// there is no such box, or when the box lacks that button.
QPushButton* FileDialogButton(QFileDialog* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

QMenu* OpenMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// An id outside the list gives NoButton, for which a message box has no button, so
// AnswerMessageBox returns FALSE.
QMessageBox::StandardButton ButtonFor(int id) {
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

} // namespace

// The image is in device pixels: at a device pixel ratio of 2, a widget of 100 by 50 gives 200 by
// 100. Pixels are stored row by row from the top without padding, so at width 4 the pixel at x 1,
// y 2 has index 2 * 4 + 1 = 9.
BOOL RenderWindowToImage(HWND window, CPixelImage* image) {
    QWidget* widget = WidgetOf(window);
    if (!widget || !image)
        return FALSE;
    // The conversion guarantees four bytes a pixel in QRgb layout, which the cast of each scan
    // line below relies on.
    QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image->width = picture.width();
    image->height = picture.height();
    image->pixels.resize(size_t(image->width) * size_t(image->height));
    for (int y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < image->width; ++x)
            image->pixels[size_t(y) * size_t(image->width) + size_t(x)] =
                RGB(BYTE(qRed(row[x])), BYTE(qGreen(row[x])), BYTE(qBlue(row[x])));
    }
    return TRUE;
}

// Writes PNG whatever the path's extension is. FALSE also covers a file that could not be written.
BOOL SaveWindowImage(HWND window, const char* pngPath) {
    QWidget* widget = WidgetOf(window);
    if (!widget || !pngPath)
        return FALSE;
    return widget->grab().save(QString::fromUtf8(pngPath), "PNG") ? TRUE : FALSE;
}

BOOL SaveModalWindowImage(const char* pngPath) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !pngPath)
        return FALSE;
    return modal->grab().save(QString::fromUtf8(pngPath), "PNG") ? TRUE : FALSE;
}

void ProcessPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents alone may leave deleteLater() requests waiting for an outer loop, so they are
    // delivered here explicitly, for every object. FreeDestroyedWindows follows once those widgets
    // are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FreeDestroyedWindows();
}

// Tests the condition before it handles any event, so one that already holds returns at once. The
// condition is called again and again and should only look at state. A timeout of 0 handles no
// events; -1 waits without end.
bool WaitForCondition(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // One last look, in case the condition came true between the test above and the deadline.
        if (deadline.hasExpired())
            return condition();
        // Events are handled in short turns of about 20 ms, so that the condition and the deadline
        // are checked between them.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeDestroyedWindows();
    }
    return true;
}

// Returns at once; the action runs when an event loop turns after the delay, a modal dialog's own
// loop included. With qApp as the context, it is dropped if the application object goes first.
void RunLater(int delayMs, std::function<void()> action) {
    QTimer::singleShot(delayMs, qApp, [action = std::move(action)] { action(); });
}

void SimulateKey(HWND window, UINT virtualKey, UINT modifiers) {
    QWidget* target = KeyTarget(window);
    int key = QtKey(virtualKey);
    if (!target || !key)
        return;
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & KEY_SHIFT)
        qtModifiers |= Qt::ShiftModifier;
    if (modifiers & KEY_CONTROL)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & KEY_ALT)
        qtModifiers |= Qt::AltModifier;
    // The text is what an edit field would insert: 'A' gives key 0x41 with the text "a". With Ctrl
    // or Alt a letter or digit carries no text, and neither do Tab, the arrows and the like.
    QString text;
    if (virtualKey == VK_SPACE)
        text = QStringLiteral(" ");
    else if (key >= '0' && key <= 'Z' && !(modifiers & (KEY_CONTROL | KEY_ALT)))
        text = QString(QChar(char16_t(key))).toLower();
    SendKey(target, key, qtModifiers, text);
}

// The target is looked up once, so all the text goes to the control focused at the start.
void SimulateTyping(HWND window, const char* text) {
    QWidget* target = KeyTarget(window);
    if (!target || !text)
        return;
    for (QChar c : QString::fromUtf8(text)) {
        // Letters and digits carry their key code, 'q' becoming 0x51; other characters go as key 0
        // and arrive through their text alone.
        int key = c.isLetterOrNumber() ? c.toUpper().unicode() : 0;
        SendKey(target, key, Qt::NoModifier, QString(c));
    }
}

// Searches from the end of the list for a modal dialog whose loop is there and that has not ended.
// One that has ended but is not yet destroyed is passed over, which lets the dialog below it be
// found.
HWND GetTopModalDialog() {
    std::vector<HWND> windows = TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        HWND window = *it;
        if (IsWindow(window) && window->m_dialog && window->m_dialog->modal &&
            window->m_dialog->loop && !window->m_dialog->ended)
            return window;
    }
    return nullptr;
}

void SimulateClick(HWND control) {
    QWidget* widget = WidgetOf(control);
    if (widget)
        Click(widget, widget->rect().center());
}

void SimulateListClick(HWND control, int index) {
    QWidget* widget = WidgetOf(control);
    QListWidget* list = qobject_cast<QListWidget*>(widget);
    // The handle may belong to a widget that merely contains the list.
    if (!list && widget)
        list = widget->findChild<QListWidget*>();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A drop-down list: open it and click the entry in its list.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QModelIndex entry = combo->model()->index(index, 0);
        if (view && entry.isValid())
            Click(view->viewport(), view->visualRect(entry).center());
        return;
    }
    if (!list || index < 0 || index >= list->count())
        return;
    // Scrolling comes first: the rectangle of an item out of view lies outside the viewport, and
    // the click would miss it.
    list->scrollToItem(list->item(index));
    Click(list->viewport(), list->visualItemRect(list->item(index)).center());
}

void SimulateFileDrop(HWND window, const std::vector<std::string>& urls) {
    QWidget* widget = WidgetOf(window);
    if (!widget)
        return;
    QMimeData data;
    QList<QUrl> list;
    for (const std::string& url : urls)
        list.append(QUrl(QString::fromStdString(url)));
    data.setUrls(list);
    QPointF centre = widget->rect().center();
    // The enter event has to precede the drop: QApplication passes a drop to the widget that
    // accepted the drag.
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
}

namespace {

// Leaves out the characters U+E0100 to U+E017F, so "A" followed by U+E0101 reads as "A". It goes
// by whole code points because a QString holds characters this high as surrogate pairs.
std::string Readable(const QString& text) {
    QString shown;
    for (char32_t c : text.toUcs4())
        if (c < 0xE0100 || c > 0xE017F)
            shown += QString::fromUcs4(&c, 1);
    return shown.toStdString();
}

} // namespace

// Button texts keep their mnemonic mark, so "&OK" comes back as "&OK". Any other kind of widget,
// or no widget, gives an empty string.
std::string GetShownText(HWND control) {
    QWidget* widget = WidgetOf(control);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return Readable(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return Readable(edit->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return Readable(button->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return Readable(combo->currentText());
    return {};
}

std::string GetWindowSystemName() {
    return QGuiApplication::platformName().toStdString();
}

std::string GetToolTipText(HWND control) {
    QWidget* widget = WidgetOf(control);
    return widget ? Readable(widget->toolTip()) : std::string();
}

// Unlike SimulateListClick, this does not search child widgets: a handle that is not the list
// itself gives no entries.
std::vector<std::string> GetShownEntries(HWND list) {
    std::vector<std::string> entries;
    if (auto* widget = qobject_cast<QListWidget*>(WidgetOf(list)))
        for (int i = 0; i < widget->count(); ++i)
            entries.push_back(Readable(widget->item(i)->text()));
    return entries;
}

bool IsMessageBoxOpen() {
    return OpenMessageBox() != nullptr;
}

std::string GetMessageBoxText() {
    QMessageBox* box = OpenMessageBox();
    return box ? box->text().toStdString() : std::string();
}

std::string GetMessageBoxCaption() {
    QMessageBox* box = OpenMessageBox();
    return box ? box->windowTitle().toStdString() : std::string();
}

BOOL AnswerMessageBox(int id) {
    QMessageBox* box = OpenMessageBox();
    if (!box)
        return FALSE;
    QAbstractButton* button = box->button(ButtonFor(id));
    if (!button)
        return FALSE;
    // click() runs the button's handlers before it returns, but code blocked in the box's own loop
    // goes on only after control gets back to that loop.
    button->click();
    return TRUE;
}

bool IsSystemMenuOpen() {
    return OpenMenu() != nullptr;
}

std::vector<std::string> GetSystemMenuItems() {
    std::vector<std::string> items;
    if (QMenu* menu = OpenMenu())
        for (QAction* action : menu->actions())
            items.push_back(action->isSeparator() ? std::string("-")
                                                  : action->text().toStdString());
    return items;
}

// The text must match the action's exactly, with any mnemonic "&", as GetSystemMenuItems returns
// it. A disabled match ends the search with FALSE.
BOOL ChooseSystemMenuItem(const char* text) {
    QMenu* menu = OpenMenu();
    if (!menu || !text)
        return FALSE;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text() != QString::fromUtf8(text))
            continue;
        if (!action->isEnabled())
            return FALSE;
        menu->setActiveAction(action);
        action->trigger();
        // Triggering an action from code does not close the popup, so it is closed here.
        menu->close();
        return TRUE;
    }
    return FALSE;
}

// The viewer may exist while hidden, and counts as open only when visible; its title and topic can
// be read either way.
bool IsHelpViewerOpen() {
    QWidget* viewer = HelpViewerWidget();
    return viewer && viewer->isVisible();
}

std::string GetHelpViewerTitle() {
    QWidget* viewer = HelpViewerWidget();
    return viewer ? viewer->windowTitle().toStdString() : std::string();
}

// The topic is the part of the page's address after "#": a source of "help.html#intro" gives
// "intro".
std::string GetHelpViewerTopic() {
    QWidget* viewer = HelpViewerWidget();
    auto* browser = viewer ? viewer->findChild<QTextBrowser*>() : nullptr;
    return browser ? browser->source().fragment().toStdString() : std::string();
}

bool IsFileDialogOpen() {
    return OpenFileDialog() != nullptr;
}

BOOL GetFileDialogView(CFileDialogView* view) {
    QFileDialog* dialog = OpenFileDialog();
    if (!dialog || !view)
        return FALSE;
    *view = CFileDialogView();
    view->title = dialog->windowTitle().toStdString();
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count(); ++i)
            view->types.push_back(types->itemText(i).toStdString());
        view->chosenType = types->currentText().toStdString();
    }
    view->folder = dialog->directory().absolutePath().toStdString();
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        view->fileName = name->text().toStdString();
    // QFileSystemModel reads folders in the background, so the list holds what has been loaded so
    // far. A caller that expects a certain file may have to ask again, for instance through
    // WaitForCondition.
    if (auto* model = dialog->findChild<QFileSystemModel*>()) {
        QModelIndex root = model->index(dialog->directory().absolutePath());
        for (int row = 0; row < model->rowCount(root); ++row) {
            QModelIndex entry = model->index(row, 0, root);
            if (!model->isDir(entry))
                view->files.push_back(model->fileName(entry).toStdString());
        }
        // Sorted by bytes, so the result does not depend on the model's order: "B.txt" comes
        // before "a.txt".
        std::sort(view->files.begin(), view->files.end());
    }
    QPushButton* open = FileDialogButton(dialog, QDialogButtonBox::Open);
    view->canConfirm = open && open->isEnabled();
    return TRUE;
}

BOOL TypeFileDialogName(const char* name) {
    QFileDialog* dialog = OpenFileDialog();
    auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit || !name)
        return FALSE;
    // Typed as a user types, into the focused name box of the active dialog.
    dialog->activateWindow();
    // Waits at most two seconds for the window system to activate the dialog, and goes on to type
    // even if it has not.
    WaitForCondition([dialog] { return dialog->isActiveWindow(); }, 2000);
    edit->setFocus();
    // Typing over the whole old name replaces it.
    edit->selectAll();
    // With an empty name no character replaces the selected text, so Backspace deletes it.
    if (!*name)
        SendKey(edit, Qt::Key_Backspace, Qt::NoModifier, QString());
    for (QChar c : QString::fromUtf8(name)) {
        // A line break is sent as the Return key instead of as text, so a name ending in "\n" is
        // typed and then entered.
        if (c == u'\r' || c == u'\n') {
            SendKey(edit, Qt::Key_Return, Qt::NoModifier, QString());
            continue;
        }
        int key = c.isLetterOrNumber() ? c.toUpper().unicode() : 0;
        SendKey(edit, key, Qt::NoModifier, QString(c));
    }
    return TRUE;
}

BOOL ChooseFileDialogType(int index) {
    QFileDialog* dialog = OpenFileDialog();
    auto* types = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
    if (!types || index < 0 || index >= types->count())
        return FALSE;
    types->setCurrentIndex(index);
    // setCurrentIndex does not emit the signals that report a user's choice, so they are emitted
    // by hand for the slots that wait for them.
    emit types->activated(index);
    emit types->textActivated(types->itemText(index));
    return TRUE;
}

BOOL AnswerFileDialog(int id) {
    QFileDialog* dialog = OpenFileDialog();
    if (!dialog)
        return FALSE;
    QPushButton* button = nullptr;
    if (id == IDOK)
        button = FileDialogButton(dialog, QDialogButtonBox::Open);
    else if (id == IDCANCEL)
        button = FileDialogButton(dialog, QDialogButtonBox::Cancel);
    // Ids other than IDOK and IDCANCEL leave the button null. A disabled button is reported as
    // FALSE, since click() would do nothing on it.
    if (!button || !button->isEnabled())
        return FALSE;
    button->click();
    return TRUE;
}
