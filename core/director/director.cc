/*
 * Builds and tears down one signed-in session: its identity, the database with its tables, the
 * managers and the chat client. Start-up has three stages, Prepare, InitAllObjectManagers and
 * Start. Init runs them in a row, while InitInBackground moves the middle one, with the file work,
 * to a thread and comes back to the main queue for the last. The current director sits in a slot
 * behind a mutex, and signed requests read their team and token from it. A generation counter lets
 * late replies notice that the session has changed.
 */
#include "core/director/director.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/chat/star_manager.h"
#include "core/entity/entity_manager.h"
#include "core/im/im_manager.h"
#include "core/network/http_utils.h"
#include "core/network/url_encoding.h"
#include "core/service/service_manager.h"
#include "core/sql/kv_table.h"
#include "core/sql/local_database.h"
#include "core/sql/local_write_failures.h"
#include "core/sql/meta_table.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_exception.h"
#include "core/user/call_manager.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/user/user_manager.h"
#include "core/utils/check.h"
#include "core/utils/file_utils.h"
#include "core/utils/log.h"
#include "core/utils/main_queue.h"
#include "core/utils/running_threads.h"
#include "core/utils/safe_base_name.h"
#include "core/utils/web_api_setting.h"
#include "core/xmpp/xmpp_client.h"

namespace brixo {
namespace {

constexpr int kDatabaseVersion = 9;
constexpr unsigned int kXmppTimeoutSeconds = 59;
// A check of a large file left running at the end of the program is given up.
constexpr std::chrono::seconds kBackgroundInitWait{5};
const char kDatabaseName[] = "/Brixo.db";

// The current director. A plain mutex: the library's atomic shared_ptr is a
// lock ThreadSanitizer cannot see.
struct DefaultSlot {
  std::mutex mutex;
  std::shared_ptr<Director> director;
};

// A local static exists from the first call on, whichever thread makes it.
DefaultSlot& Slot() {
  static DefaultSlot slot;
  return slot;
}
std::atomic<uint64_t> g_generation{0};

// Each start-up thread keeps its own reference, so one still running after the bounded wait has a
// counter to call Ended on.
const std::shared_ptr<RunningThreads>& BackgroundInits() {
  static const auto inits = std::make_shared<RunningThreads>();
  return inits;
}

// The current session's team and token for signed requests, when both are
// there and the team's subdomain can stand in a host name; null otherwise.
std::shared_ptr<const SigningSession> CurrentSigningSession() {
  // The shared reference keeps this director alive for the whole function, even if another one is
  // installed meanwhile.
  const std::shared_ptr<Director> director = Director::SharedDefaultDirector();
  if (!BRIXO_CHECK(director != nullptr)) return nullptr;
  // One snapshot: a token replaced meanwhile on the main thread stays valid here.
  std::shared_ptr<const Director::Identity> session = director->identity();
  const bool has_team = session && session->team;
  if (!CheckResult(has_team, "CurrentSigningSession", "core/director/director", __LINE__,
                   "Director::DefaultDirector()->current_team() != nullptr")) {
    return nullptr;
  }
  if (!BRIXO_CHECK(session->token != nullptr)) return nullptr;
  if (!BRIXO_CHECK(IsDnsLabel(session->team->subdomain()))) return nullptr;
  return std::make_shared<const SigningSession>(SigningSession{
      session->team->subdomain(), SigningKey{session->token->token(), session->token->secret()}});
}

// Server ids become folder names only when they cannot leave their folder.
bool IsSafeBaseName(const std::string& name) { return !name.empty() && SafeBaseName(name) == name; }

// Without a client nothing will ever answer, so answer now.
void ReportNoClient(std::function<void(bool ok)> completion) {
  if (completion) MainQueue::Post([completion = std::move(completion)] { completion(false); });
}

void ReportNoClient(Director::SignInCompletion completion) {
  if (completion) {
    MainQueue::Post(
        [completion = std::move(completion)] { completion(false, XmppAuthResult::kTimedOut); });
  }
}

Director::SignInCompletion FlagOnly(std::function<void(bool ok)> completion) {
  // An empty completion stays empty. Wrapped in the lambda it would pass the callers' null checks
  // and throw when called.
  if (!completion) return nullptr;
  return [completion = std::move(completion)](bool ok, XmppAuthResult) { completion(ok); };
}

std::string PreferredDocumentPath() {
  return FileUtils::SharedFileUtils()->PreferredDocumentPath();
}

// Only this file: it takes the chat's frequent small commits. Without the
// journal the session still works, only slower.
void UseWriteAheadJournal(sql::Database& database) {
  // Stays false when the switch is refused and also when it throws, so both end in the second
  // warning and neither stops the start-up.
  bool used = false;
  try {
    used = database.useWriteAheadJournal();
  } catch (const sql::Exception& e) {
    log_warning("Brixo.db: %s", e.msg().c_str());
  }
  if (!used) log_warning("Brixo.db keeps the rollback journal");
}

}  // namespace

Director::Director() = default;

Director::~Director() {
  // The managers work on this director and its database, so they go before the connection closes.
  ReleaseManagers();
  meta_table_.reset();
  CloseDatabase();
  kv_table_.reset();
}

bool Director::Init(const User& me, const Team& team, long long permission, const Token& token,
                    const std::string& data_root, const std::string& voice_root,
                    const std::string& device_id, const std::string& client_version,
                    const std::string& app_channel) {
  Prepare(me, team, permission, token, data_root, device_id, client_version, app_channel);
  // On failure Start does not run, so the shared chat client stays as it was.
  if (!InitAllObjectManagers()) return false;
  Start(voice_root);
  return true;
}

void Director::InitInBackground(std::shared_ptr<Director> director, const User& me,
                                const Team& team, long long permission, const Token& token,
                                const std::string& data_root, const std::string& voice_root,
                                const std::string& device_id, const std::string& client_version,
                                const std::string& app_channel, std::function<void(bool ok)> done) {
  // Runs on the caller's thread before the new one exists, so the identity and data root are in
  // place when InitAllObjectManagers reads them.
  director->Prepare(me, team, permission, token, data_root, device_id, client_version, app_channel);
  std::shared_ptr<RunningThreads> inits = BackgroundInits();
  // Counted before the thread starts, or WaitForBackgroundInits could return while it is just
  // beginning.
  inits->Started();
  std::thread([director = std::move(director), voice_root, inits, done = std::move(done)] {
    const bool opened = director->InitAllObjectManagers();
    MainQueue::Post([director, voice_root, opened, done] {
      if (opened) director->Start(voice_root);
      // Start has only queued the sending of held messages. This runs in the same turn, so a
      // director installed here is already the current one when that queued task checks.
      if (done) done(opened);
    });
    inits->Ended();
  }).detach();
}

void Director::WaitForBackgroundInits() { BackgroundInits()->WaitForAll(kBackgroundInitWait); }

void Director::Prepare(const User& me, const Team& team, long long permission, const Token& token,
                       const std::string& data_root, const std::string& device_id,
                       const std::string& client_version, const std::string& app_channel) {
  // The managers are replaced below: replies still on their way to the old
  // ones must see another session, as after ResetDefaultDirector.
  ++g_generation;
  // Clones, so the caller's objects may change or go away while the start-up runs on another
  // thread.
  SetIdentity(me.Clone(), team.Clone(), token.Clone());
  permission_ = permission;
  data_root_ = data_root.empty() ? PreferredDocumentPath() : data_root;
  device_id_ = device_id;
  // These settings are shared by the whole process and are replaced here even when a later stage
  // fails.
  WebApiSetting::ResetInstance(
      std::make_unique<WebApiSetting>(client_version, device_id, app_channel));
}

// Needs the managers that InitAllObjectManagers made, and a director owned by a shared_ptr:
// otherwise weak_from_this is empty and the task below finds no session to send from.
void Director::Start(const std::string& voice_root) {
  chat_manager_->voiceRoot = voice_root.empty() ? PreferredDocumentPath() : voice_root;
  auto client = std::make_shared<XmppClient>();
  client->Init(*identity()->token, device_id_, kXmppTimeoutSeconds, true);
  client->SetStore(weak_from_this());
  // Published only after its setup, so nobody can get a client without token or store from
  // SharedClient.
  XmppClient::ResetSharedClient(std::move(client));
  // What an earlier session could not write goes at this one's first
  // connection, from this session once it is the current one: the caller
  // installs it on this turn of the main queue. The manager read it with
  // the rest of the start-up, off this thread when started in the background.
  MainQueue::Post([weak = weak_from_this()] {
    // Null when the session is already gone. The comparison also leaves out one that was never
    // installed or has been replaced.
    const std::shared_ptr<Director> director = weak.lock();
    if (director && SharedDefaultDirector() == director)
      director->chat_manager()->SendHeldMessages();
  });
}

// Runs one step of the start-up and turns both a false result and an SQL exception into a false
// return. An exception is described at once; after a plain false the connection is asked for its
// last error. The line and expression only name the step in the failure report.
bool Director::StartUpStep(int line, const char* expression, const std::function<bool()>& step) {
  bool success = false;
  try {
    success = step();
  } catch (const sql::Exception& e) {
    log_error("InitAllObjectManagers: %s", e.msg().c_str());
    local_file_failure_ = LocalDatabase::Describe(e, database_path_);
  }
  if (!success && !local_file_failure_) DescribeLastDatabaseError();
  if (!success) {
    ReportCheckFailure(
        CheckFailure{"InitAllObjectManagers", "core/director/director", line, expression});
  }
  return success;
}

// The managers keep SQLite's failures to themselves; the connection still
// knows the last one.
void Director::DescribeLastDatabaseError() {
  // There is no connection when the failure came before the opening, as with an unusable id, and
  // nothing is described then.
  sqlite3* handle = main_db_ ? main_db_->getHandle() : nullptr;
  if (handle == nullptr || sqlite3_errcode(handle) == SQLITE_OK) return;
  // The mask reduces an extended result code to its primary one: 266, a failed read, becomes 10,
  // the general I/O error.
  const sql::Exception last(sqlite3_errmsg(handle), sqlite3_errcode(handle) & 0xff,
                            sqlite3_system_errno(handle));
  local_file_failure_ = LocalDatabase::Describe(last, database_path_);
}

// Drops what an earlier run left, opens the user's database and builds the managers, stopping at
// the first step that fails. After a false return some managers may be missing or not initialised,
// so Start must not follow.
bool Director::InitAllObjectManagers() {
  // What fails here fails the sign-in, which tells it: not told apart.
  const LocalWriteFailures::Hold hold;
  local_file_failure_.reset();
  ReleaseManagers();
  meta_table_.reset();
  CloseDatabase();
  kv_table_.reset();
  const std::shared_ptr<const Identity> identity = this->identity();
  const std::string& team_id = identity->team->id();
  const std::string& uid = identity->me->uid();
  const bool safe_names = IsSafeBaseName(team_id) && IsSafeBaseName(uid);
  // Comes before any folder is made. An empty id, an id that SafeBaseName would change and an
  // empty data root all fail this one step.
  if (!StartUpStep(__LINE__, "IsSafeBaseName(team id) && IsSafeBaseName(user id)",
                   [&] { return safe_names && !data_root_.empty(); })) {
    return false;
  }
  // With the root "/data", team "t1" and user "u1" the database is "/data/t1/u1/Brixo.db".
  const std::string user_folder = data_root_ + "/" + team_id + "/" + uid;
  FileUtils* files = FileUtils::SharedFileUtils();
  if (!files->IsFileExist(user_folder)) files->CreateFolderAtPath(user_folder.c_str());
  if (!OpenDatabase(user_folder + kDatabaseName)) return false;
  // Every manager exists before the first one is initialised, so none of them finds a null pointer
  // when it reaches another through the director.
  CreateManagers();
  return InitManagers();
}

bool Director::OpenDatabase(const std::string& path) {
  // Kept before the opening, because the description of a failed opening needs it.
  database_path_ = path;
  main_db_ = std::make_unique<sql::Database>();
  // Open tells a failure by throwing, which StartUpStep catches; true is returned only when it did
  // not.
  const bool opened = StartUpStep(__LINE__, "success", [&] {
    LocalDatabase::Open(*main_db_, path);
    return true;
  });
  if (!opened) return false;
  if (!StartUpStep(__LINE__, "main_db_->isOpen()", [&] { return main_db_->isOpen(); })) {
    return false;
  }
  UseWriteAheadJournal(*main_db_);
  // The connection stays owned by main_db_; the tables get the bare handle and must not be used
  // after it closes.
  sqlite3* handle = main_db_->getHandle();
  meta_table_ = std::make_unique<MetaTable>(handle);
  // A stored version stays as it is; its result only tells whether one was written.
  meta_table_->InitOrDie(kDatabaseVersion, kDatabaseVersion);
  kv_table_ = std::make_unique<KvTable>(handle);
  return StartUpStep(__LINE__, "success", [&] { return kv_table_->InitOrDie(); });
}

void Director::CloseDatabase() {
  // The session's commits are in the log already: copying it into the file
  // and flushing both held the quit for as long as the disk took (seconds on
  // a busy one). The next open reads the log as it is.
  if (main_db_) LocalDatabase::CloseLeavingLog(*main_db_);
  main_db_.reset();
}

void Director::CreateManagers() {
  user_manager_ = std::make_unique<UserManager>(this);
  channel_manager_ = std::make_unique<ChannelManager>(this);
  im_manager_ = std::make_unique<IMManager>(this);
  entity_manager_ = std::make_unique<EntityManager>(this);
  star_manager_ = std::make_unique<StarManager>(this);
  service_manager_ = std::make_unique<ServiceManager>(this);
  chat_manager_ = std::make_unique<ChatManager>(this);
  call_manager_ = std::make_unique<CallManager>(this);
}

bool Director::InitManagers() {
  // The chain stops at the first failure and leaves the later managers uninitialised. All steps
  // report the same expression, so the line number is what tells them apart.
  return StartUpStep(__LINE__, "success", [&] { return user_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return channel_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return im_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return chat_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return entity_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return star_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return service_manager_->InitOrDie(); }) &&
         StartUpStep(__LINE__, "success", [&] { return call_manager_->InitOrDie(); });
}

// Also runs before the first start-up, when there is nothing to release: resetting an empty
// pointer does nothing.
void Director::ReleaseManagers() {
  chat_manager_.reset();
  user_manager_.reset();
  channel_manager_.reset();
  star_manager_.reset();
  entity_manager_.reset();
  im_manager_.reset();
  service_manager_.reset();
  call_manager_.reset();
}

// The bare pointer keeps nothing alive and is good only while the slot or another owner holds the
// director. Code that may run during a change of session needs SharedDefaultDirector.
Director* Director::DefaultDirector() { return SharedDefaultDirector().get(); }

std::shared_ptr<Director> Director::SharedDefaultDirector() {
  std::lock_guard lock(Slot().mutex);
  return Slot().director;
}

void Director::ResetDefaultDirector(std::shared_ptr<Director> director) {
  HttpUtils::SetSigningSessionSource(&CurrentSigningSession);
  // Declared outside the locked block, so the old director is destroyed after the mutex is free.
  // Its destructor closes a database, and a call to SharedDefaultDirector from there would
  // otherwise block on the same mutex.
  std::shared_ptr<Director> previous;
  {
    std::lock_guard lock(Slot().mutex);
    previous = std::exchange(Slot().director, director);
  }
  // Installing the same director again is no new session. A sign-in counts twice, in Prepare and
  // here, say from 4 to 5 to 6, so generations can be compared only for being equal.
  if (previous != director) ++g_generation;
  // The previous director goes here unless another thread still holds it.
}

uint64_t Director::Generation() { return g_generation.load(); }

void Director::Connect(unsigned int timeout_seconds, SignInCompletion completion) const {
  std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  if (!client) return ReportNoClient(std::move(completion));
  // Reconnect does not set this and goes on with the last value.
  client->timeoutSeconds = timeout_seconds;
  // The wrapper gives the client something callable even when the caller passed no completion.
  client->SignIn([completion = std::move(completion)](bool ok, XmppAuthResult result) {
    if (completion) completion(ok, result);
  });
}

void Director::Reconnect(SignInCompletion completion) const {
  std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  if (!client) return ReportNoClient(std::move(completion));
  client->Reconnect([completion = std::move(completion)](bool ok, XmppAuthResult result) {
    if (completion) completion(ok, result);
  });
}

void Director::Connect(unsigned int timeout_seconds,
                       std::function<void(bool ok)> completion) const {
  // The reason for a failed sign-in is dropped here; callers that need it use the other overload.
  Connect(timeout_seconds, FlagOnly(std::move(completion)));
}

void Director::Reconnect(std::function<void(bool ok)> completion) const {
  Reconnect(FlagOnly(std::move(completion)));
}

void Director::Disconnect(std::function<void(bool ok)> completion) const {
  std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  if (!client) return ReportNoClient(std::move(completion));
  client->Disconnect([completion = std::move(completion)](bool ok) {
    if (completion) completion(ok);
  });
}

std::string Director::XmppHost() const {
  std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  return client ? client->host() : std::string();
}

bool Director::HasPermission(Permission permission) const {
  // One shared bit is enough: with permission_ 6, a permission of value 2 is granted and one of
  // value 1 is not.
  return (permission_ & static_cast<int64_t>(permission)) > 0;
}

bool Director::IsLocalCacheDepreacted() const {
  // A database that was not opened counts as outdated. A stored version 8 is below 9 and gives
  // true; 9 gives false.
  return !meta_table_ || meta_table_->GetVersion() < kDatabaseVersion;
}

void Director::AddConnectionStateHandler(ConnectionStateHandler* handler) const {
  // Without a client the handler is not remembered, so it has to be added after Start has made
  // one.
  if (std::shared_ptr<XmppClient> client = XmppClient::SharedClient()) {
    client->AddConnectionStateHandler(handler);
  }
}

void Director::RemoveConnectionStateHandler(ConnectionStateHandler* handler) const {
  if (std::shared_ptr<XmppClient> client = XmppClient::SharedClient()) {
    client->RemoveConnectionStateHandler(handler);
  }
}

// The lock covers only the copy of the pointer. The identity behind it is const, so a reader on
// any thread keeps a user, team and token that belong together.
std::shared_ptr<const Director::Identity> Director::identity() const {
  std::lock_guard lock(identity_mutex_);
  return identity_;
}

// Each of these three getters takes its own snapshot. Code that needs two values to match must
// call identity() once instead.
std::shared_ptr<const User> Director::me() const {
  const std::shared_ptr<const Identity> identity = this->identity();
  return identity ? identity->me : nullptr;
}

std::shared_ptr<const Team> Director::current_team() const {
  const std::shared_ptr<const Identity> identity = this->identity();
  return identity ? identity->team : nullptr;
}

std::shared_ptr<const Token> Director::token() const {
  const std::shared_ptr<const Identity> identity = this->identity();
  return identity ? identity->token : nullptr;
}

void Director::set_me(const User& me) { SetIdentity(me.Clone(), current_team(), token()); }

// The generation stays the same, so replies under way still belong to this session; holders of the
// old identity keep the old token.
void Director::set_token(const Token& token) { SetIdentity(me(), current_team(), token.Clone()); }

void Director::SetIdentity(std::shared_ptr<const User> me, std::shared_ptr<const Team> team,
                           std::shared_ptr<const Token> token) {
  // Built before the lock is taken, so readers never wait for the allocation.
  auto identity =
      std::make_shared<const Identity>(Identity{std::move(me), std::move(team), std::move(token)});
  std::lock_guard lock(identity_mutex_);
  identity_ = std::move(identity);
}

}  // namespace brixo
