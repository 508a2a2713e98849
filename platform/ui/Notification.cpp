#include "platform/ui/Notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace {

// A slow or stuck service must not hold the end of the run for long.
constexpr int kCallTimeoutMs = 2000;
constexpr int kShownForMs = 10000;

// The service may read the body as simple markup: a file name stays text.
QString PlainBody(const std::string& body) {
    return QString::fromStdString(body).toHtmlEscaped();
}

} // namespace

bool ShowDesktopNotification(const std::string& summary, const std::string& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    call << QString("Quorvel") << uint(0) << QString("quorvel") << QString::fromStdString(summary)
         << PlainBody(body) << QStringList() << QVariantMap() << int(kShownForMs);
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
