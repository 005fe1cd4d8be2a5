#ifndef BRIXO_CORE_DIRECTOR_DIRECTOR_H_
#define BRIXO_CORE_DIRECTOR_DIRECTOR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/sql/local_database.h"
#include "core/utils/fair_mutex.h"
#include "core/xmpp/auth_result.h"

namespace sql {
class Database;
}

namespace brixo {

class CallManager;
class ChannelManager;
class ChatManager;
class ConnectionStateHandler;
class EntityManager;
class IMManager;
class KvTable;
class MetaTable;
class ServiceManager;
class StarManager;
class Team;
class Token;
class User;
class UserManager;

// Bits of the signed-in user's permission mask.
enum Permission : int64_t {
  kPermissionCreateChannel = 2,
  kPermissionConfigureServices = 0x4000,
};

// The root of one signed-in session: the user, team and token, the per-user
// database with its mutex and tables, and the managers.
class Director : public std::enable_shared_from_this<Director> {
 public:
  // The signed-in user, team and token, never changed once made: set_me and
  // set_token install a new one, so a thread that holds one reads a
  // consistent, living copy.
  struct Identity {
    std::shared_ptr<const User> me;
    std::shared_ptr<const Team> team;
    std::shared_ptr<const Token> token;
  };

  Director();
  virtual ~Director();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  // Fills the session, opens the per-user database with every manager's
  // tables and installs new request settings and a new XMPP client. An empty
  // data root or voice root means the preferred document folder. False, with
  // the failed check reported, when the database or a table cannot be set up.
  bool Init(const User& me, const Team& team, long long permission, const Token& token,
            const std::string& data_root, const std::string& voice_root,
            const std::string& device_id, const std::string& client_version,
            const std::string& app_channel);
  // As Init, with the per-user database opened, checked and its tables set
  // up on a thread of its own: a large file must not hold the main queue.
  // `done` runs on the main queue with Init's result. Until then the thread
  // holds `director`, and nothing else may use it.
  static void InitInBackground(std::shared_ptr<Director> director, const User& me, const Team& team,
                               long long permission, const Token& token,
                               const std::string& data_root, const std::string& voice_root,
                               const std::string& device_id, const std::string& client_version,
                               const std::string& app_channel, std::function<void(bool ok)> done);
  // For the end of the program: waits a bounded time for those still opening.
  static void WaitForBackgroundInits();

  // The current director, for main-thread code; null before the first one.
  static Director* DefaultDirector();
  // A strong reference, for other threads: keeps the director alive while held.
  static std::shared_ptr<Director> SharedDefaultDirector();
  // Installs `director` (null allowed), releasing the previous one; installing
  // the current one keeps it.
  static void ResetDefaultDirector(std::shared_ptr<Director> director);
  // Changes whenever another director (or none) is installed, and at every
  // Init, which replaces the managers.
  static uint64_t Generation();

  using SignInCompletion = std::function<void(bool ok, XmppAuthResult result)>;
  // Completions run on the main queue, from the XMPP client; a refused
  // connection answers at once, with its own result.
  void Connect(unsigned int timeout_seconds, SignInCompletion completion) const;
  void Reconnect(SignInCompletion completion) const;
  // The same, for callers that need only the flag.
  void Connect(unsigned int timeout_seconds, std::function<void(bool ok)> completion) const;
  void Reconnect(std::function<void(bool ok)> completion) const;
  void Disconnect(std::function<void(bool ok)> completion) const;
  std::string XmppHost() const;

  bool HasPermission(Permission permission) const;
  bool IsLocalCacheDepreacted() const;

  void AddConnectionStateHandler(ConnectionStateHandler* handler) const;
  void RemoveConnectionStateHandler(ConnectionStateHandler* handler) const;

  void set_me(const User& me);
  void set_token(const Token& token);
  void set_permission(int64_t permission) { permission_ = permission; }

  // Null before Init. Each stays valid while held, also after set_me or
  // set_token replaced it; take identity() for more than one of them.
  std::shared_ptr<const Identity> identity() const;
  std::shared_ptr<const User> me() const;
  std::shared_ptr<const Team> current_team() const;
  std::shared_ptr<const Token> token() const;
  const std::string& data_root() const { return data_root_; }
  const std::string& device_id() const { return device_id_; }
  int64_t permission() const { return permission_; }
  // Why the last Init could not open or write the per-user database; empty
  // when it did, or when it failed for another reason.
  const std::optional<LocalFileFailure>& local_file_failure() const { return local_file_failure_; }

  sql::Database* main_db() const { return main_db_.get(); }
  FairMutex& main_db_mutex() const { return main_db_mutex_; }
  KvTable* kv_table() const { return kv_table_.get(); }
  MetaTable* meta_table() const { return meta_table_.get(); }

  UserManager* user_manager() const { return user_manager_.get(); }
  ChannelManager* channel_manager() const { return channel_manager_.get(); }
  IMManager* im_manager() const { return im_manager_.get(); }
  ChatManager* chat_manager() const { return chat_manager_.get(); }
  EntityManager* entity_manager() const { return entity_manager_.get(); }
  StarManager* star_manager() const { return star_manager_.get(); }
  ServiceManager* service_manager() const { return service_manager_.get(); }
  CallManager* call_manager() const { return call_manager_.get(); }

 private:
  // Init's steps: the session's values, the database with the managers (any
  // thread), the XMPP client (main queue).
  void Prepare(const User& me, const Team& team, long long permission, const Token& token,
               const std::string& data_root, const std::string& device_id,
               const std::string& client_version, const std::string& app_channel);
  bool InitAllObjectManagers();
  void Start(const std::string& voice_root);
  bool OpenDatabase(const std::string& path);
  void CloseDatabase();
  // Runs one start-up step; a false result or an SQLite failure is a failed
  // check of the start-up.
  bool StartUpStep(int line, const char* expression, const std::function<bool()>& step);
  void DescribeLastDatabaseError();
  void CreateManagers();
  bool InitManagers();
  void ReleaseManagers();

  void SetIdentity(std::shared_ptr<const User> me, std::shared_ptr<const Team> team,
                   std::shared_ptr<const Token> token);

  // Read from any thread, replaced on the main thread. A plain mutex: the
  // library's atomic shared_ptr is a lock ThreadSanitizer cannot see.
  mutable std::mutex identity_mutex_;
  std::shared_ptr<const Identity> identity_;
  std::string data_root_;
  std::string device_id_;
  int64_t permission_ = 0;
  std::string database_path_;
  std::optional<LocalFileFailure> local_file_failure_;
  std::unique_ptr<sql::Database> main_db_;
  // Taken in turn: the GUI thread's writes wait for one of the receive
  // thread's, not for a whole burst of them.
  mutable FairMutex main_db_mutex_;
  std::unique_ptr<KvTable> kv_table_;
  std::unique_ptr<UserManager> user_manager_;
  std::unique_ptr<ChannelManager> channel_manager_;
  std::unique_ptr<IMManager> im_manager_;
  std::unique_ptr<ChatManager> chat_manager_;
  std::unique_ptr<EntityManager> entity_manager_;
  std::unique_ptr<StarManager> star_manager_;
  std::unique_ptr<ServiceManager> service_manager_;
  std::unique_ptr<CallManager> call_manager_;
  std::unique_ptr<MetaTable> meta_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_DIRECTOR_DIRECTOR_H_
