/*
 * Times the storing of one made-up start-up reply through the product's reader and managers
 * against a hand-written SQLite baseline that writes the same rows. Both benchmarks share the text
 * from ReplyBody; each sets up its own director, does one untimed pass, empties the tables and
 * then times repeated stores with the clearing paused. Before its timed loop the baseline dumps
 * the tables after a product store and after its own, and gives up when the two differ. main pairs
 * the benchmarks by name and sets 3.0 as the limit for their ratio.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_director.h"
#include "bench/support/bench_ratio.h"
#include "core/api/web_api.h"
#include "core/auth/startup_data.h"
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
// Dealt out in turn over kChannelsWithMessages, so each conversation gets 5000 / 50 = 100
// messages.
constexpr int kMessages = 5000;
// Has to stay within kChannels, so that each message group goes to a channel that Channels lists
// too.
constexpr int kChannelsWithMessages = 50;
constexpr int kServices = 20;
// The partners are Uid(1) to Uid(100), so this has to stay below kMembers for each of them to be a
// listed member.
constexpr int kSessions = 100;
// Both sides run as often, each after one untimed pass: a busy machine
// must not leave one side a single cold run against many warm ones.
constexpr int kStoreRuns = 10;

// Counting from 100000 keeps the suffix six digits wide, so ids have one length and sort in index
// order: Uid(7) ends in 100007 and Uid(1999) in 101999.
std::string Uid(int i) { return "5f2b7c1e9a0d4e3b8c6a" + std::to_string(100000 + i); }
std::string ChannelId(int i) { return "57318c4e2b7f4a0012c" + std::to_string(10000 + i); }

// StoreBare reads these objects by the same keys. A key renamed here has to be renamed there too,
// or At turns the value into NULL and the comparison of the dumps fails.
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
    // Each channel takes 20 members in a row, starting 7 further on than the last: channel 0 has 0
    // to 19, channel 1 has 7 to 26. The remainder wraps the end of the range, since channel 299
    // would reach 299 * 7 + 19 = 2112 and gets member 112 instead.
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
    // Stepping by the number of channels puts each index into exactly one group: channel 0 gets 0,
    // 50, 100 up to 4950, and channel 1 gets 1, 51, 101 up to 4951.
    for (int i = c; i < kMessages; i += kChannelsWithMessages) {
      // The created_at values carry a fraction of .125, so both sides have to turn a floating
      // number into what the table holds.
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

Json Services() {
  Json services = Json::array();
  for (int i = 0; i < kServices; ++i) {
    services.push_back({{"service_id", "5741f0c92b7f4a0012c" + std::to_string(10000 + i)},
                        {"display_name", "Service " + std::to_string(i)},
                        {"avatar", "https://static.example.test/s/" + std::to_string(i) + ".png"},
                        {"type", 1}});
  }
  return services;
}

Json Sessions() {
  Json sessions = Json::array();
  for (int i = 0; i < kSessions; ++i) {
    // Partners start at Uid(1) and differ from session to session. Sessions 0, 10, 20 up to 90 are
    // starred, ten of the hundred.
    sessions.push_back({{"_id", "5742a1d02b7f4a0012c" + std::to_string(10000 + i)},
                        {"created_at", 1695000000 + i},
                        {"created_by", "u1"},
                        {"to", {{"uid", Uid(i + 1)}}},
                        {"starred", i % 10 == 0 ? 1 : 0}});
  }
  return sessions;
}

const std::string& ReplyBody() {
  // Built on the first call and kept for the rest of the run. Both benchmarks ask for it before
  // their timed loops, so neither pays for building it and both read the same bytes.
  static const std::string body = brixo::json::Write(
      {{"code", 200},
       {"data",
        {{"permission", 0x4002},
         {"timestamp", 1700000000},
         {"members", {{"new", Members()}, {"updated", Json::array()}, {"deleted", Json::array()}}},
         {"services", Services()},
         {"channels", Channels()},
         {"sessions", Sessions()},
         {"messages", MessageGroups()}}}});
  return body;
}

void StoreThroughManagers(const Director& director, const std::string& body) {
  // A ready-made successful response takes the place of a request. Copying the body, opening the
  // envelope, reading the models and storing them all fall into the measured time.
  brixo::HttpResponse response;
  response.ok = true;
  response.status = 200;
  response.body = body;
  const brixo::WebApiReply reply = brixo::WebApi::ReadEnvelope(response);
  const brixo::WebApi::MiscInitData init = brixo::WebApi::ReadMiscInitData(reply.data);
  // Every save the sign-in front makes with the data.
  brixo::StartupData::Store(director, init);
}

std::vector<std::string> TableNames(sqlite3* handle) {
  std::vector<std::string> tables;
  // The names are collected before the caller touches a table, so the query on sqlite_master is
  // finished when rows are read or deleted. Sorting by name gives two dumps of one database the
  // same table order.
  sqlite3_exec(
      handle, "select name from sqlite_master where type = 'table' order by name",
      [](void* names, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(names)->push_back(values[0]);
        // Zero lets the query go on; any other value would make sqlite3_exec stop after this row.
        return 0;
      },
      &tables, nullptr);
  return tables;
}

// Every row of every table with the storage class of each value, in a fixed order.
std::string Dump(sqlite3* handle) {
  std::string dump;
  for (const std::string& table : TableNames(handle)) {
    sqlite3_stmt* rows = nullptr;
    // Sorting by the first column makes the dump independent of the order in which the rows were
    // inserted, which may differ between the managers and StoreBare.
    sqlite3_prepare_v2(handle, ("select * from \"" + table + "\" order by 1").c_str(), -1, &rows,
                       nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      dump += table;
      for (int i = 0; i < sqlite3_column_count(rows); ++i) {
        const unsigned char* text = sqlite3_column_text(rows, i);
        // A NULL column yields a null pointer and is written as empty text. The type number before
        // the colon still tells it from an empty string: 5 for NULL, 3 for text.
        dump += "|" + std::to_string(sqlite3_column_type(rows, i)) + ":" +
                (text != nullptr ? reinterpret_cast<const char*>(text) : "");
      }
      dump += "\n";
    }
    sqlite3_finalize(rows);
  }
  return dump;
}

// The first line where two dumps part, for the message of a failed check.
std::string FirstDifference(const std::string& product, const std::string& bare) {
  // Stops at the first unequal byte, or at the end of the shorter dump when that one is the
  // beginning of the other.
  size_t at = 0;
  while (at < product.size() && at < bare.size() && product[at] == bare[at]) ++at;
  const size_t start =
      product.rfind('\n', at) == std::string::npos ? 0 : product.rfind('\n', at) + 1;
  return "product: " + product.substr(start, product.find('\n', at) - start) +
         "\nbare:    " + bare.substr(start, bare.find('\n', at) - start);
}

// Empties every table the start-up data fills; the version row stays.
void ClearCache(sqlite3* handle) {
  // The names come from the database itself, so the tables made for single channels and
  // conversations are emptied too. The tables stay in place, which StoreBare needs because it
  // creates none.
  for (const std::string& table : TableNames(handle)) {
    if (table == "metaTable") continue;
    sqlite3_exec(handle, ("delete from \"" + table + "\"").c_str(), nullptr, nullptr, nullptr);
  }
}

// P3: the reply read and stored the way the start-up path does it.
void BM_StoreStartupData(benchmark::State& state) {
  // The folder name differs from the one in BM_StoreStartupDataBare, so the two benchmarks work on
  // separate databases.
  const auto director = MakeDirector("managers");
  const std::string& body = ReplyBody();
  // This untimed pass lets the managers create the tables, so the timed passes insert into tables
  // that exist and are empty.
  StoreThroughManagers(*director, body);
  ClearCache(director->main_db()->getHandle());
  for (auto _ : state) {
    StoreThroughManagers(*director, body);
    // Clearing stays outside the measured time, yet has to happen on each pass: otherwise the
    // second pass would replace rows where the first one inserted them.
    state.PauseTiming();
    ClearCache(director->main_db()->getHandle());
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
// The fixed count makes the library add "/iterations:10" to the benchmark's name, which main has
// to repeat.
BENCHMARK(BM_StoreStartupData)->Iterations(kStoreRuns)->Unit(benchmark::kMillisecond);

// One prepared "insert or replace" whose values are bound straight from JSON.
class BareInsert {
 public:
  BareInsert(sqlite3* handle, const std::string& sql) {
    sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement_, nullptr);
  }
  ~BareInsert() { sqlite3_finalize(statement_); }
  // The statement has one owner; a copy would finalize it a second time.
  BareInsert(const BareInsert&) = delete;
  BareInsert& operator=(const BareInsert&) = delete;

  // SQLite numbers parameters from 1, hence the shift by one. Bindings survive sqlite3_reset, so
  // each call has to pass a value for each parameter of the statement, or the previous row's value
  // would be stored again. The pointed-to values have to live until the step is done.
  void Run(const std::vector<const Json*>& values) {
    for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, *values[i]);
    sqlite3_step(statement_);
    sqlite3_reset(statement_);
  }

 private:
  void Bind(int index, const Json& value) {
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      // SQLITE_STATIC makes SQLite use the JSON string's own memory, which spares the baseline a
      // copy. It holds because Run steps the statement while its values are still alive.
      sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()),
                        SQLITE_STATIC);
    } else if (value.is_number()) {
      // Takes floating numbers as well and cuts off their fraction.
      sqlite3_bind_int64(statement_, index, value.get<int64_t>());
    } else {
      // Reached for null, which At returns for a missing key, and also for booleans, arrays and
      // objects.
      sqlite3_bind_null(statement_, index);
    }
  }
  sqlite3_stmt* statement_ = nullptr;
};

// Run takes addresses, so the fixed column values are objects that live as long as the program.
const Json kNull;
const Json kZero = 0;
const Json kOne = 1;
const Json kEmpty = "";
// What the product stores for a message without attachment or entity.
const Json kNullText = "null";

// Returns a reference into the object or to kNull, so the result can be passed on by address
// without a copy. Looking up a key in a null value finds nothing either, which lets calls be
// nested: At(At(c, "created_by"), "uid") gives kNull when created_by is missing.
const Json& At(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() ? *found : kNull;
}

// The previews the product derives from each message's text, in reply order:
// worked out once, so the baseline stores them without the work.
std::vector<Json> Previews(const std::string& body) {
  const Json reply = Json::parse(body);
  std::vector<Json> previews;
  for (const auto& message : brixo::WebApi::ReadMiscInitData(reply["data"]).messages) {
    // StoreBare walks this list with one running index, so it needs one entry per message, in the
    // order of the groups and of the messages within them.
    previews.emplace_back(message->preview);
  }
  return previews;
}

void StoreBare(sqlite3* handle, const std::string& body, const std::vector<Json>& previews) {
  // Parsing is part of the baseline's measured work, as reading the reply is on the product's
  // side.
  const Json reply = Json::parse(body);
  const Json& data = reply["data"];
  // One transaction for all rows: without it SQLite would commit each insert by itself, and the
  // commits would outweigh the inserts being measured.
  sqlite3_exec(handle, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  // No columns are named, so the values in each Run call have to follow the order of the table's
  // columns.
  BareInsert users(handle, "insert or replace into contacts values (?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const Json& u : data["members"]["new"]) {
    users.Run({&At(u, "uid"), &At(u, "name"), &At(u, "display_name"), &At(u, "email"),
               &At(u, "avatar"), &At(u, "state"), &kZero, &At(u, "role"), &At(u, "is_deleted"),
               &At(u, "mobile"), &At(u, "department"), &At(u, "title")});
  }
  // The product always stores the support robot too.
  const brixo::User& robot = *brixo::User::TolVi();
  // The values are put in an array first because Run keeps their addresses until the row is
  // stored.
  const Json robot_row[] = {robot.uid(),
                            robot.username(),
                            robot.display_name(),
                            robot.email(),
                            robot.avatar(),
                            robot.status(),
                            robot.state(),
                            robot.role(),
                            0,
                            "",
                            "",
                            ""};
  users.Run({&robot_row[0], &robot_row[1], &robot_row[2], &robot_row[3], &robot_row[4],
             &robot_row[5], &robot_row[6], &robot_row[7], &robot_row[8], &robot_row[9],
             &robot_row[10], &robot_row[11]});
  BareInsert channels(handle,
                      "insert or replace into Channels values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const Json& c : data["channels"]) {
    channels.Run({&At(c, "_id"), &At(c, "name"), &At(c, "created_at"),
                  &At(At(c, "created_by"), "uid"), &At(c, "desc"), &kEmpty, &kZero, &kEmpty,
                  &kEmpty, &kZero, &kOne, &At(c, "joined"), &kZero, &kZero});
    const std::string table = "c_mem_" + At(c, "_id").get<std::string>();
    // A table name cannot be a bound parameter, so each channel prepares its own statement. ?1
    // serves both the new row and the test for an existing one, so two values are enough, and a
    // uid already in the table adds no row.
    BareInsert members(handle, "insert into \"" + table +
                                   "\" select null, ?1, ?2, 1 where not exists " +
                                   "(select 1 from \"" + table + "\" where uid = ?1)");
    for (const Json& m : At(c, "members")) members.Run({&At(m, "uid"), &At(m, "display_name")});
  }
  // Runs on across the groups: with 100 messages in each, the third group starts at preview 200.
  size_t preview = 0;
  for (const Json& group : data["messages"]) {
    const Json& messages = At(group, "messages");
    // The first message names the table for the whole group, so a group must not be empty and must
    // have one receiver, as MessageGroups builds it.
    const Json& to = At(At(messages[0], "to"), "id");
    BareInsert rows(handle, "insert or replace into \"message_" + to.get<std::string>() +
                                "\" values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Json& m : messages) {
      const Json& from = At(At(m, "from"), "uid");
      const Json& content = At(At(m, "body"), "content");
      // Cuts the fraction off: 1700000007.125 becomes 1700000007. The named value also gives Run
      // an address that lasts through the call.
      const Json created = static_cast<int64_t>(At(m, "created_at").get<double>());
      rows.Run({&At(m, "_id"), &from, &to, &kEmpty, &content, &kNullText, &kOne, &created,
                &At(m, "type"), &At(At(m, "from"), "type"), &kOne, &At(At(m, "body"), "markdown"),
                &kOne, &from, &kNullText, &kZero, &previews[preview++], &kZero});
    }
  }
  BareInsert services(handle, "insert or replace into services values (?,?,?)");
  for (const Json& s : data["services"]) {
    services.Run({&At(s, "service_id"), &At(s, "display_name"), &At(s, "avatar")});
  }
  // The signed-in user that MakeDirector sets up.
  const Json me = "u1";
  BareInsert sessions(handle, "insert or replace into sessions values (?,?,?,?,?,?)");
  for (const Json& s : data["sessions"]) {
    sessions.Run({&At(s, "_id"), &me, &At(At(s, "to"), "uid"), &At(s, "created_at"),
                  &At(s, "created_by"), &At(s, "starred")});
  }
  // Turned into a string so that Bind stores text and not an integer; the same text goes under
  // each of the five keys below.
  const Json stamp = std::to_string(data["timestamp"].get<int64_t>());
  BareInsert stamps(handle, "insert or replace into kvTable values (?,?)");
  for (const char* key : {"user_last_time_stamp", "service_ts", "channel_last_time_stamp",
                          "im_last_time_stamp", "message_last_time_stamp"}) {
    const Json name = key;
    stamps.Run({&name, &stamp});
  }
  sqlite3_exec(handle, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
}

// The same rows from a bare parse through prepared statements in one
// transaction, over the tables the managers made.
void BM_StoreStartupDataBare(benchmark::State& state) {
  const auto director = MakeDirector("bare");
  const std::string& body = ReplyBody();
  sqlite3* handle = director->main_db()->getHandle();
  // Worked out before the timed loop, so deriving previews counts for the product and not for the
  // baseline.
  const std::vector<Json> previews = Previews(body);
  // Has to come before StoreBare, which relies on the tables the managers create here. The two
  // stores up to the comparison also serve as the untimed passes.
  StoreThroughManagers(*director, body);
  const std::string product = Dump(handle);
  ClearCache(handle);
  StoreBare(handle, body, previews);
  const std::string bare = Dump(handle);
  ClearCache(handle);
  // After SkipWithError the loop below makes no pass and the reporter keeps no figures for the
  // run, so the ratio is shown as not measured instead of comparing unequal work.
  if (bare != product) {
    state.SkipWithError(
        ("the baseline stores other rows\n" + FirstDifference(product, bare)).c_str());
  }
  for (auto _ : state) {
    StoreBare(handle, body, previews);
    state.PauseTiming();
    ClearCache(handle);
    state.ResumeTiming();
  }
  Director::ResetDefaultDirector(nullptr);
}
BENCHMARK(BM_StoreStartupDataBare)->Iterations(kStoreRuns)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The reporter files its figures under the full name, so the lookup needs the suffix too:
  // "BM_StoreStartupData/iterations:10".
  const std::string runs = "/iterations:" + std::to_string(kStoreRuns);
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"P3 start-up data read and stored / bare parse and insert", "BM_StoreStartupData" + runs,
        "BM_StoreStartupDataBare" + runs, 3.0}});
}
