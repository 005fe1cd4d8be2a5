#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_director.h"
#include "bench/support/bench_ratio.h"
#include "core/api/web_api.h"
#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/network/http_response.h"
#include "core/service/service.h"
#include "core/sql/sql_database.h"
#include "core/user/user_manager.h"
#include "core/utils/json_writer.h"

namespace {

using brixo::Director;
using brixo::Json;
using brixo::bench::MakeDirector;

constexpr int kMembers = 2000;
constexpr int kChannels = 300;
constexpr int kMembersPerChannel = 20;
constexpr int kMessages = 5000;
constexpr int kChannelsWithMessages = 50;

std::string Uid(int i) { return "5f2b7c1e9a0d4e3b8c6a" + std::to_string(100000 + i); }
std::string ChannelId(int i) { return "57318c4e2b7f4a0012c" + std::to_string(10000 + i); }

Json Members() {
  Json members = Json::array();
  for (int i = 0; i < kMembers; ++i) {
    members.push_back({{"uid", Uid(i)},
                       {"name", "user" + std::to_string(i)},
                       {"display_name", "User " + std::to_string(i)},
                       {"avatar", "https://static.example.test/a/" + std::to_string(i) + ".png"},
                       {"email", "user" + std::to_string(i) + "@example.test"},
                       {"mobile", "1380000" + std::to_string(1000 + i)},
                       {"title", "Engineer"},
                       {"department", "Platform"},
                       {"role", i == 0 ? 1 : 3},
                       {"state", 1},
                       {"is_deleted", 0}});
  }
  return members;
}

Json Channels() {
  Json channels = Json::array();
  for (int i = 0; i < kChannels; ++i) {
    Json members = Json::array();
    for (int m = 0; m < kMembersPerChannel; ++m) {
      members.push_back({{"uid", Uid((i * 7 + m) % kMembers)}, {"display_name", "U"}});
    }
    channels.push_back({{"_id", ChannelId(i)},
                        {"name", "channel-" + std::to_string(i)},
                        {"desc", "what channel " + std::to_string(i) + " is about"},
                        {"created_at", 1690000000 + i},
                        {"created_by", {{"uid", Uid(i % kMembers)}}},
                        {"joined", 1},
                        {"members", members}});
  }
  return channels;
}

Json MessageGroups() {
  Json groups = Json::array();
  for (int c = 0; c < kChannelsWithMessages; ++c) {
    Json messages = Json::array();
    for (int i = c; i < kMessages; i += kChannelsWithMessages) {
      messages.push_back({{"_id", "5733d0a12b7f4a0012c" + std::to_string(100000 + i)},
                          {"from", {{"uid", Uid(i % kMembers)}, {"type", 1}}},
                          {"to", {{"id", ChannelId(c)}, {"type", 1}}},
                          {"type", 1},
                          {"body",
                           {{"content", "Hello [@" + Uid(1) + "|User 1], message " +
                                            std::to_string(i) + " with *bold* text"},
                            {"markdown", 1}}},
                          {"created_at", 1700000000.125 + i}});
    }
    groups.push_back({{"messages", messages}});
  }
  return groups;
}

const std::string& ReplyBody() {
  static const std::string body = brixo::json::Write(
      {{"code", 200},
       {"data",
        {{"permission", 0x4002},
         {"timestamp", 1700000000},
         {"members", {{"new", Members()}, {"updated", Json::array()}, {"deleted", Json::array()}}},
         {"channels", Channels()},
         {"messages", MessageGroups()}}}});
  return body;
}

void StoreThroughManagers(const Director& director, const std::string& body) {
  brixo::HttpResponse response;
  response.ok = true;
  response.status = 200;
  response.body = body;
  const brixo::WebApiReply reply = brixo::WebApi::ReadEnvelope(response);
  const brixo::WebApi::MiscInitData init = brixo::WebApi::ReadMiscInitData(reply.data);
  director.user_manager()->SaveUsersToCache(init.new_members, init.timestamp);
  director.channel_manager()->SaveChannelsToCache(init.channels, init.timestamp);
  director.chat_manager()->SaveMessagesToCache(init.messages, init.timestamp);
}

void ClearCache(sqlite3* handle) {
  std::vector<std::string> tables;
  sqlite3_exec(
      handle, "select name from sqlite_master where type = 'table'",
      [](void* names, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(names)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const std::string& table : tables) {
    sqlite3_exec(handle, ("delete from \"" + table + "\"").c_str(), nullptr, nullptr, nullptr);
  }
}

// P3: the reply read and stored the way the start-up path does it.
void BM_StoreStartupData(benchmark::State& state) {
  const auto director = MakeDirector("managers");
  const std::string& body = ReplyBody();
  for (auto _ : state) {
    StoreThroughManagers(*director, body);
    state.PauseTiming();
    ClearCache(director->main_db()->getHandle());
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_StoreStartupData)->Unit(benchmark::kMillisecond);

// One prepared "insert or replace" whose values are bound straight from JSON.
class BareInsert {
 public:
  BareInsert(sqlite3* handle, const std::string& sql) {
    sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement_, nullptr);
  }
  ~BareInsert() { sqlite3_finalize(statement_); }
  BareInsert(const BareInsert&) = delete;
  BareInsert& operator=(const BareInsert&) = delete;

  void Run(const std::vector<const Json*>& values) {
    for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, *values[i]);
    sqlite3_step(statement_);
    sqlite3_reset(statement_);
  }

 private:
  void Bind(int index, const Json& value) {
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()),
                        SQLITE_STATIC);
    } else if (value.is_number()) {
      sqlite3_bind_int64(statement_, index, value.get<int64_t>());
    } else {
      sqlite3_bind_null(statement_, index);
    }
  }
  sqlite3_stmt* statement_ = nullptr;
};

const Json kNull;
const Json kZero = 0;
const Json kOne = 1;

const Json& At(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() ? *found : kNull;
}

void StoreBare(sqlite3* handle, const std::string& body) {
  const Json reply = Json::parse(body);
  const Json& data = reply["data"];
  sqlite3_exec(handle, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  BareInsert users(handle, "insert or replace into contacts values (?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const Json& u : data["members"]["new"]) {
    users.Run({&At(u, "uid"), &At(u, "name"), &At(u, "display_name"), &At(u, "email"),
               &At(u, "avatar"), &kZero, &At(u, "state"), &At(u, "role"), &At(u, "is_deleted"),
               &At(u, "mobile"), &At(u, "department"), &At(u, "title")});
  }
  BareInsert channels(handle,
                      "insert or replace into Channels values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const Json& c : data["channels"]) {
    channels.Run({&At(c, "_id"), &At(c, "name"), &At(c, "created_at"),
                  &At(At(c, "created_by"), "uid"), &At(c, "desc"), &kNull, &kZero, &kNull, &kNull,
                  &kZero, &kOne, &At(c, "joined"), &kZero, &kZero});
    const std::string table = "c_mem_" + At(c, "_id").get<std::string>();
    BareInsert members(handle, "insert into \"" + table + "\" select ?1, ?2, 1 where not exists " +
                                   "(select 1 from \"" + table + "\" where uid = ?1)");
    for (const Json& m : At(c, "members")) members.Run({&At(m, "uid"), &At(m, "display_name")});
  }
  for (const Json& group : data["messages"]) {
    const Json& messages = At(group, "messages");
    const Json& to = At(At(messages[0], "to"), "id");
    BareInsert rows(handle, "insert or replace into \"message_" + to.get<std::string>() +
                                "\" values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Json& m : messages) {
      const Json& from = At(At(m, "from"), "uid");
      const Json& content = At(At(m, "body"), "content");
      const Json created = static_cast<int64_t>(At(m, "created_at").get<double>());
      rows.Run({&At(m, "_id"), &from, &to, &kNull, &content, &kNull, &kOne, &created,
                &At(m, "type"), &At(At(m, "from"), "type"), &kOne, &At(At(m, "body"), "markdown"),
                &kZero, &from, &kNull, &kZero, &content, &kZero});
    }
  }
  sqlite3_exec(handle, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
}

// The same rows from a bare parse through prepared statements in one
// transaction, over the tables the managers made.
void BM_StoreStartupDataBare(benchmark::State& state) {
  const auto director = MakeDirector("bare");
  const std::string& body = ReplyBody();
  sqlite3* handle = director->main_db()->getHandle();
  StoreThroughManagers(*director, body);
  ClearCache(handle);
  for (auto _ : state) {
    StoreBare(handle, body);
    state.PauseTiming();
    ClearCache(handle);
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_StoreStartupDataBare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::RunWithRatios(argc, argv,
                                     {{"P3 start-up data read and stored / bare parse and insert",
                                       "BM_StoreStartupData", "BM_StoreStartupDataBare", 3.0}});
}
