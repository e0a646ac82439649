/*
 * Sends one notification over the session bus. The entry function checks the connection and the
 * service first, then fits the body to the server's capabilities and makes the Notify call, giving
 * a reason whenever it returns false.
 */
#include "notification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// A server that takes markup in the body reads <, > and & as markup, so a verse holding
// them would lose text or show none.
QString bodyFor(QDBusConnection &bus, const QString &body)
{
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> capabilities = bus.call(ask);
    // With markup, "a < b" goes out as "a &lt; b". A server that fails to answer gets the body
    // unescaped, as does one without markup.
    if (capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup")))
        return body.toHtmlEscaped();
    return body;
}

} // namespace

extern "C" Q_DECL_EXPORT bool morningquillNotify(const Notification *notification, QString *reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *reason = QStringLiteral("no desktop session bus to send the notification on (%1)")
                      .arg(bus.lastError().message());
        return false;
    }
    // A service that is not running still passes if the bus can start it, since the first call to
    // it then does so. A failed query yields false or an empty list, and so counts as no service.
    if (!bus.interface()->isServiceRegistered(kService).value() && !bus.interface()->activatableServiceNames().value().contains(kService)) {
        *reason = QStringLiteral("no notification service is running on the desktop session bus");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("io.github.morningquill.Morningquill"));
    // Order and D-Bus types must match the Notify signature, hence uint(0), which replaces no
    // earlier notification. The -1 leaves the expiry time to the server.
    call << notification->appName << uint(0) << notification->icon << notification->summary
         << bodyFor(bus, notification->body) << QStringList() << hints << int(-1);
    // Blocks until the server answers; a timeout also arrives as an error message.
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *reason = QStringLiteral("the notification service refused the notification: %1").arg(reply.errorMessage());
        return false;
    }
    return true;
}

// The function is looked up by name, so its type is checked here once.
[[maybe_unused]] static constexpr NotifyFunction kNotifyCheck = &morningquillNotify;
