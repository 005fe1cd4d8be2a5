#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/sql/sql_database.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"

namespace {

using brixo::ChatManager;
using brixo::Director;
using brixo::Message;

constexpr int kMessages = 1000;

std::string FreshFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/brixo-bench-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
}

std::shared_ptr<Director> MakeDirector() {
  const brixo::User me("u1", "ann", "Ann", "", "", brixo::User::kStateActive, false);
  const brixo::Token token("u1", "h", "x", "s");
  auto director = std::make_shared<Director>();
  director->Init(me, brixo::Team("t1", "acme", "Acme"), 0, token, FreshFolder(), "", "dev", "1",
                 "APPSTORE");
  Director::ResetDefaultDirector(director);
  return director;
}

ChatManager::Messages MakeMessages() {
  ChatManager::Messages messages;
  for (int i = 0; i < kMessages; ++i) {
    auto message = std::make_unique<Message>();
    message->messageID = "5f2b7c1e9a0d4e3b8c6a" + std::to_string(100000 + i);
    message->toType = Message::kChannel;
    message->channelID = "c1";
    message->fromID = "u2";
    message->toID = "c1";
    message->uid = "u2";
    message->text = "Hello <@all>, it's message " + std::to_string(i);
    message->preview = message->text;
    message->contentType = 1;
    message->fromType = 1;
    message->createdAt = 1700000000 + i;
    messages.push_back(std::move(message));
  }
  return messages;
}

void ClearConversation(const Director& director) {
  sqlite3_exec(director.main_db()->getHandle(), "delete from message_c1", nullptr, nullptr,
               nullptr);
}

void BM_SaveMessagesToCache(benchmark::State& state) {
  const auto director = MakeDirector();
  const ChatManager::Messages messages = MakeMessages();
  for (auto _ : state) {
    director->chat_manager()->SaveMessagesToCache(messages, 1);
    state.PauseTiming();
    ClearConversation(*director);
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_SaveMessagesToCache)->Unit(benchmark::kMillisecond);

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

void InsertBare(sqlite3* handle, const ChatManager::Messages& messages) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(handle,
                     "insert or replace into message_c1 values "
                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &statement, nullptr);
  sqlite3_exec(handle, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  for (const auto& m : messages) {
    BindText(statement, 1, m->messageID);
    BindText(statement, 2, m->fromID);
    BindText(statement, 3, m->toID);
    BindText(statement, 4, m->IMID);
    BindText(statement, 5, m->text);
    BindText(statement, 6, m->attachmentJSON);
    sqlite3_bind_int64(statement, 7, m->toType);
    sqlite3_bind_int64(statement, 8, m->createdAt);
    sqlite3_bind_int64(statement, 9, m->contentType);
    sqlite3_bind_int64(statement, 10, m->fromType);
    sqlite3_bind_int(statement, 11, m->visible);
    sqlite3_bind_int(statement, 12, m->enableMarkdown);
    sqlite3_bind_int(statement, 13, m->read);
    BindText(statement, 14, m->uid);
    BindText(statement, 15, m->entityJSON);
    sqlite3_bind_int(statement, 16, m->star);
    BindText(statement, 17, m->preview);
    sqlite3_bind_int64(statement, 18, m->state);
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3_exec(handle, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
  sqlite3_finalize(statement);
}

// The floor SaveMessagesToCache is measured against: the same rows through one
// prepared statement in one transaction.
void BM_BarePreparedInsert(benchmark::State& state) {
  const auto director = MakeDirector();
  const ChatManager::Messages messages = MakeMessages();
  // Creates the conversation table with the manager's own layout.
  director->chat_manager()->FetchMessagesFromCache("c1", 0, 0, 1, nullptr, nullptr, true);
  sqlite3* handle = director->main_db()->getHandle();
  for (auto _ : state) {
    InsertBare(handle, messages);
    state.PauseTiming();
    ClearConversation(*director);
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond);

}  // namespace
