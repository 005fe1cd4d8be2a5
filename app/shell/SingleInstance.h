#ifndef BRIXO_APP_SHELL_SINGLE_INSTANCE_H_
#define BRIXO_APP_SHELL_SINGLE_INSTANCE_H_

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running program per user and data folder: a later launch hands over
// to the running one, which is asked to reopen its window.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // In the user's runtime folder, named after the data folder.
  static QString userServerName();

  explicit SingleInstance(QString serverName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Asks a running instance to reopen; true when one took the request.
  bool handOver(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Takes later launches' requests, after removing a socket no instance
  // serves; false (logged) when it cannot.
  bool listen();
  // How long a client may stay connected before it is dropped unheard.
  void setClientTimeout(std::chrono::milliseconds timeout);

 signals:
  void reopenRequested();

 private:
  void acceptClients();
  void readClient(QLocalSocket* socket);
  bool isServed() const;

  const QString serverName_;
  std::unique_ptr<QLocalServer> server_;
  std::chrono::milliseconds clientTimeout_{5000};
};

#endif  // BRIXO_APP_SHELL_SINGLE_INSTANCE_H_
