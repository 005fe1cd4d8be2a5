/*
 * Times storing and reading conversation c1 through the chat manager against the same SQLite work
 * done by hand on the director's own database handle. Each benchmark builds a director over a
 * named folder, works on that conversation and clears the default director when its loop ends. The
 * store pair empties table message_c1 between iterations with the clock stopped, while the read
 * benchmarks share folders that are filled once per size and then only read. main picks the
 * results to compare by registered name, so a renamed benchmark has to be renamed there too.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_director.h"
#include "bench/support/bench_ratio.h"
#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/sql/sql_database.h"

namespace {

using brixo::ChatManager;
using brixo::Director;
using brixo::Message;
using brixo::bench::DataRoot;
using brixo::bench::MakeDirector;

constexpr int kPageToStore = 1000;
constexpr int kPageToRead = 50;
constexpr int kLongConversation = 100000;
constexpr int kShortConversation = 1000;
// The bare query binds this as its upper timestamp, so the bound excludes no row and the limit
// alone cuts the page.
constexpr long kNewest = std::numeric_limits<long>::max();

ChatManager::Messages MakeMessages(const std::string& channel_id, int count) {
  ChatManager::Messages messages;
  for (int i = 0; i < count; ++i) {
    auto message = std::make_unique<Message>();
    // Counting from 1000000 keeps the suffix seven digits wide for the sizes used here, so ids are
    // distinct and equally long: message 0 ends in 1000000 and message 99999 in 1099999.
    message->messageID = "5f2b7c1e9a0d4e3b8c6a" + std::to_string(1000000 + i);
    message->toType = brixo::ChannelType::kChannel;
    message->channelID = channel_id;
    message->fromID = "u2";
    message->toID = channel_id;
    message->uid = "u2";
    message->text = "Hello <@all>, it's message " + std::to_string(i);
    message->preview = message->text;
    message->contentType = brixo::ContentType::kText;
    message->fromType = brixo::FromType::kUser;
    // Times rise by one per message, so no two rows tie when sorted by time; 1,000 messages run
    // from 1700000000 to 1700000999.
    message->createdAt = 1700000000 + i;
    messages.push_back(std::move(message));
  }
  return messages;
}

void Exec(sqlite3* handle, const char* sql) {
  sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the binding does not depend on
  // how long the string lives.
  sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

void InsertBare(sqlite3* handle, const ChatManager::Messages& messages) {
  sqlite3_stmt* statement = nullptr;
  // No column names are given, so the eighteen values go by position and the bindings below have
  // to follow the table's column order. The table must already exist, because preparing looks it
  // up.
  sqlite3_prepare_v2(handle,
                     "insert or replace into message_c1 values "
                     "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &statement, nullptr);
  // One transaction around the loop means one commit for the whole page instead of one per row.
  Exec(handle, "BEGIN TRANSACTION");
  for (const auto& m : messages) {
    BindText(statement, 1, m->messageID);
    BindText(statement, 2, m->fromID);
    BindText(statement, 3, m->toID);
    BindText(statement, 4, m->IMID);
    BindText(statement, 5, m->text);
    BindText(statement, 6, m->attachmentJSON);
    sqlite3_bind_int64(statement, 7, brixo::WireNumber(m->toType));
    sqlite3_bind_int64(statement, 8, m->createdAt);
    sqlite3_bind_int64(statement, 9, brixo::WireNumber(m->contentType));
    sqlite3_bind_int64(statement, 10, brixo::WireNumber(m->fromType));
    sqlite3_bind_int(statement, 11, m->visible);
    sqlite3_bind_int(statement, 12, m->enableMarkdown);
    sqlite3_bind_int(statement, 13, m->read);
    BindText(statement, 14, m->uid);
    BindText(statement, 15, m->entityJSON);
    sqlite3_bind_int(statement, 16, m->star);
    BindText(statement, 17, m->preview);
    sqlite3_bind_int64(statement, 18, brixo::WireNumber(m->state));
    sqlite3_step(statement);
    // A reset makes the statement runnable again. It keeps the old bindings, which is harmless
    // because the next row sets all eighteen anew.
    sqlite3_reset(statement);
  }
  Exec(handle, "COMMIT TRANSACTION");
  sqlite3_finalize(statement);
}

// P1: a history page stored through the chat manager.
void BM_StorePage(benchmark::State& state) {
  const auto director = MakeDirector("store");
  const ChatManager::Messages messages = MakeMessages("c1", kPageToStore);
  for (auto _ : state) {
    director->chat_manager()->SaveMessagesToCache(messages, 1);
    state.PauseTiming();
    // The ids are the same in every iteration, so without this delete later rounds would meet
    // existing rows instead of an empty table.
    Exec(director->main_db()->getHandle(), "delete from message_c1");
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_StorePage)->Unit(benchmark::kMillisecond);

// The same rows through one prepared statement in one transaction.
void BM_StorePageBare(benchmark::State& state) {
  const auto director = MakeDirector("store-bare");
  const ChatManager::Messages messages = MakeMessages("c1", kPageToStore);
  // Creates the conversation table with the manager's own layout.
  director->chat_manager()->FetchMessagesFromCache("c1", 0, 0, 1, nullptr, nullptr, true);
  sqlite3* handle = director->main_db()->getHandle();
  for (auto _ : state) {
    // The statement is prepared and finalized inside this call, so the timed part includes that
    // cost once per 1,000 rows.
    InsertBare(handle, messages);
    state.PauseTiming();
    Exec(handle, "delete from message_c1");
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_StorePageBare)->Unit(benchmark::kMillisecond);

// A director whose conversation "c1" holds `count` messages, filled once per size.
std::shared_ptr<Director> FilledDirector(int count) {
  const std::string folder = "filled-" + std::to_string(count);
  // This has to be asked before MakeDirector runs: afterwards the folder could exist merely
  // because the director was made, and the fill would be skipped. Later calls with the same count
  // find the folder and reuse its rows.
  const bool fresh = !std::filesystem::exists(DataRoot() + "/" + folder);
  auto director = MakeDirector(folder);
  if (fresh) director->chat_manager()->SaveMessagesToCache(MakeMessages("c1", count), 1);
  return director;
}

// P2: the newest page as the conversation view asks for it.
void BM_NewestPage(benchmark::State& state) {
  const auto director = FilledDirector(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto page = director->chat_manager()->FetchMessagesFromCache("c1", 0, kNewest, kPageToRead,
                                                                 nullptr, nullptr, true);
    benchmark::DoNotOptimize(page);
  }
  Director::ResetDefaultDirector(nullptr);
}
// The page stays at 50 rows for both sizes, so comparing them shows whether the read cost grows
// with the conversation.
BENCHMARK(BM_NewestPage)->Arg(kShortConversation)->Arg(kLongConversation);

// Every column of a row, as the conversation view needs it.
struct BareRow {
  std::vector<std::string> texts;
  std::vector<int64_t> numbers;
};

BareRow ReadRow(sqlite3_stmt* statement) {
  BareRow row;
  for (int column = 0; column < sqlite3_column_count(statement); ++column) {
    // Values are split by their stored type, so column positions are not kept: a row of text, 7,
    // text gives two texts and one number.
    if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
      row.numbers.push_back(sqlite3_column_int64(statement, column));
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      // SQLite returns a null pointer for NULL, which a std::string cannot be built from. The copy
      // is needed because SQLite's buffer does not outlast the next step.
      row.texts.emplace_back(text ? text : "");
    }
  }
  return row;
}

// The same rows by a keyset SELECT, each column copied out.
void BM_NewestPageBare(benchmark::State& state) {
  const auto director = FilledDirector(static_cast<int>(state.range(0)));
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(director->main_db()->getHandle(),
                     "select * from message_c1 where timestamp <= ? "
                     "order by timestamp desc limit ?",
                     -1, &statement, nullptr);
  for (auto _ : state) {
    std::vector<BareRow> rows;
    sqlite3_bind_int64(statement, 1, kNewest);
    sqlite3_bind_int(statement, 2, kPageToRead);
    while (sqlite3_step(statement) == SQLITE_ROW) rows.push_back(ReadRow(statement));
    // Without the reset, SQLite would refuse the bindings of the next iteration as misuse.
    sqlite3_reset(statement);
    benchmark::DoNotOptimize(rows);
  }
  // The statement belongs to the director's connection, so it is finalized before the director is
  // let go.
  sqlite3_finalize(statement);
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_NewestPageBare)->Arg(kLongConversation);

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"P1 store 1,000 messages / bare prepared insert", "BM_StorePage", "BM_StorePageBare", 2.0},
       {"P2 newest 50 of 100,000 / bare keyset select", "BM_NewestPage/100000",
        "BM_NewestPageBare/100000", 2.0},
       {"P2 newest 50 of 100,000 / newest 50 of 1,000", "BM_NewestPage/100000",
        "BM_NewestPage/1000", 1.5}});
}
