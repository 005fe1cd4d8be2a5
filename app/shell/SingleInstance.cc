#include "app/shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

const QByteArray kReopen = QByteArrayLiteral("reopen");
constexpr int kProbeWaitMs = 200;

// What one client has sent; a client that overstays or says too much is not heard.
struct ClientMessage {
  QByteArray data;
  bool rejected = false;
};

}  // namespace

QString SingleInstance::userServerName() {
  const QString dataFolder =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brixo";
  const QByteArray digest =
      QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString name = QStringLiteral("brixo-") + QString::fromLatin1(digest);
  return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {}

SingleInstance::~SingleInstance() {
  // Clients still connected go with the server, unheard.
  if (!server_) return;
  const QList<QLocalSocket*> clients = server_->findChildren<QLocalSocket*>();
  for (QLocalSocket* const client : clients) client->disconnect();
}

void SingleInstance::setClientTimeout(std::chrono::milliseconds timeout) {
  clientTimeout_ = timeout;
}

bool SingleInstance::handOver(std::chrono::milliseconds timeout) {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  const int waitMs = static_cast<int>(timeout.count());
  if (!socket.waitForConnected(waitMs)) return false;
  socket.write(kReopen);
  if (!socket.waitForBytesWritten(waitMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(waitMs);
  return true;
}

bool SingleInstance::isServed() const {
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  const bool served = probe.waitForConnected(kProbeWaitMs);
  probe.abort();
  return served;
}

bool SingleInstance::listen() {
  // Listening would take the name over from a running instance.
  if (isServed()) {
    qWarning("another instance serves %s", qPrintable(serverName_));
    return false;
  }
  // Left behind by an instance that crashed.
  QLocalServer::removeServer(serverName_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptClients);
  if (server_->listen(serverName_)) {
    // Only the user's own launches may reach it.
    QFile::setPermissions(server_->fullServerName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
  }
  qWarning("later launches cannot reach this one: %s", qPrintable(server_->errorString()));
  server_.reset();
  return false;
}

void SingleInstance::acceptClients() {
  while (QLocalSocket* const socket = server_->nextPendingConnection()) readClient(socket);
}

// Only the exact message, complete when the client leaves, counts.
void SingleInstance::readClient(QLocalSocket* socket) {
  const auto message = std::make_shared<ClientMessage>();
  connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
    message->data.append(socket->readAll());
    if (message->data.size() > kReopen.size()) {
      message->rejected = true;
      socket->abort();
    }
  });
  // What the client sent has been read before it is seen leaving.
  connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
    socket->deleteLater();
    if (!message->rejected && message->data == kReopen) emit reopenRequested();
  });
  QTimer::singleShot(clientTimeout_, socket, [socket, message] {
    message->rejected = true;
    socket->abort();
  });
}
