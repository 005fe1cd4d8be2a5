#ifndef BRIXO_TESTS_APP_CHANNELS_CHANNEL_SCREENS_FIXTURE_H_
#define BRIXO_TESTS_APP_CHANNELS_CHANNEL_SCREENS_FIXTURE_H_

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QEvent>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"
#include "core/utils/service_config.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {

inline constexpr char kChannel[] = "c1";
inline constexpr char kGroup[] = "g1";
inline constexpr char kEmptyChannel[] = "c2";
inline constexpr char kInvitePath[] = "/api/channels/c1/invite";

// A signed-in user u1 ("me") and a small team over the local test service:
// the channel c1 with me, Ann (phone, direct message d2, avatar), Bob (blank
// phone, presence 7, markup and a right-to-left override in his name, an
// avatar address that does not parse), the inactive Ina and the bot Helper;
// the group g1 with Ann alone; the channel c2 without members. Outside c1:
// Hannah, Dave (user name "dave@acme"), Zed, and the inactive Eve. Avatars
// come from the service.
class ChannelScreensTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Brixo")
        .removeRecursively();
    ServiceConfig config = *service().Config();
    config.Set("object_storage_url", "https://brixo.test/static", "test");
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
    ASSERT_NE(SignIn("u1"), nullptr);
    const Json me = {{"uid", "u1"},
                     {"name", "me"},
                     {"display_name", "Me"},
                     {"status", 1},
                     {"mobile", "+1 555 0101"},
                     {"state", 1}};
    FillCaches({{"users",
                 {me,
                  {{"uid", "u2"},
                   {"name", "ann"},
                   {"display_name", "Ann"},
                   {"status", 1},
                   {"mobile", "+1 555 0102"},
                   {"state", 1},
                   {"avatar", "ann.png"}},
                  {{"uid", "u3"},
                   {"name", "bob"},
                   {"display_name", "<b>Bob</b>\u202E"},
                   {"status", 1},
                   {"mobile", " \n "},
                   {"state", 7},
                   {"avatar", "bad name.png"}},
                  {{"uid", "u4"}, {"name", "ina"}, {"display_name", "Ina"}, {"status", 2}},
                  {{"uid", "u5"},
                   {"name", "helper"},
                   {"display_name", "Helper"},
                   {"status", 1},
                   {"role", 5}},
                  {{"uid", "u6"},
                   {"name", "hannah"},
                   {"display_name", "Hannah"},
                   {"status", 1},
                   {"avatar", "hannah.png"}},
                  {{"uid", "u7"}, {"name", "dave@acme"}, {"display_name", "Dave"}, {"status", 1}},
                  {{"uid", "u8"}, {"name", "eve"}, {"display_name", "Eve"}, {"status", 2}},
                  {{"uid", "u9"}, {"name", "zed"}, {"display_name", "Zed"}, {"status", 1}}}},
                {"channels",
                 {ChannelJson(kChannel, 1, {"u1", "u2", "u3", "u4", "u5"}),
                  ChannelJson(kGroup, 2, {"u2"}), ChannelJson(kEmptyChannel, 1, {})}},
                {"ims", {{{"_id", "d2"}, {"to", {{"uid", "u2"}}}, {"created_by", "u1"}}}}});
  }

  void TearDown() override {
    panels_.clear();
    AppSessionTest::TearDown();
  }

  static Json ChannelJson(const std::string& id, int visibility,
                          const std::vector<std::string>& uids) {
    Json members = Json::array();
    for (const std::string& uid : uids) members.push_back({{"uid", uid}});
    return {
        {"_id", id}, {"name", id}, {"visibility", visibility}, {"joined", 1}, {"members", members}};
  }

  // A new screen of the scene for `channelID`, as its opener makes it.
  template <typename Screen>
  static std::unique_ptr<Screen> Instantiate(const QString& scene, const QString& channelID) {
    std::unique_ptr<ViewController> made = Storyboard::main().instantiate(scene);
    auto* const screen = qobject_cast<Screen*>(made.get());
    EXPECT_NE(screen, nullptr) << scene.toStdString();
    if (!screen) return nullptr;
    made.release();
    std::unique_ptr<Screen> typed(screen);
    typed->channelID = channelID;
    return typed;
  }

  // The screen as the root of a shown side panel of 330 x 500.
  template <typename Screen>
  Screen& ShowInPanel(std::unique_ptr<Screen> screen) {
    Screen& shown = *screen;
    shown.view()->resize(330, 500);
    panels_.push_back(std::make_unique<BXKNavigationController>(screen.release()));
    QWidget* const panel = panels_.back()->view();
    panel->resize(330, 500);
    panel->show();
    return shown;
  }

  BXKNavigationController& Panel() { return *panels_.back(); }
  // The panels and the screens in them go, as when the chat view drops its panel.
  void DropPanels() { panels_.clear(); }

  static BXKTableView& Table(ViewController& screen) {
    auto* const table =
        screen.view()->findChild<BXKTableView*>(QStringLiteral("_membersTableView"));
    EXPECT_NE(table, nullptr);
    return *table;
  }

  template <typename Row>
  static Row& RowAt(ViewController& screen, int row) {
    auto* const view = dynamic_cast<Row*>(Table(screen).rowViewAtRow(row, true));
    EXPECT_NE(view, nullptr) << "row " << row;
    return *view;
  }

  static void Hover(QWidget& widget) {
    const QPointF at(2, 2);
    QEnterEvent event(at, at, at);
    QApplication::sendEvent(&widget, &event);
  }

  static void Leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
  }

  // The requests the service saw for `path`, in order.
  std::vector<Json> RequestsTo(const std::string& method, const std::string& path) {
    std::vector<Json> found;
    for (const Json& request : RequestEvents()) {
      if (json::Text(request, "method") == method && json::Text(request, "target") == path)
        found.push_back(request);
    }
    return found;
  }

  // Counts requests until `count` have arrived or the wait gave up.
  bool WaitForRequests(const std::string& method, const std::string& path, size_t count) {
    return WaitFor([&] { return RequestsTo(method, path).size() >= count; });
  }

  void Refuse(const std::string& method, const std::string& path) {
    Reply(method, path, {{"code", 404}});
  }

 private:
  std::vector<std::unique_ptr<BXKNavigationController>> panels_;
};

// Every post of one notification name while it lives.
class NotificationLog {
 public:
  explicit NotificationLog(const QString& name)
      : token_(ScreenNotificationCenter::defaultCenter().addObserver(
            name, [this](const Notification& posted) {
              objects_.push_back(posted.object);
              if (onPost_) onPost_();
            })) {}

  const std::vector<QVariant>& objects() const { return objects_; }
  void setOnPost(std::function<void()> onPost) { onPost_ = std::move(onPost); }

 private:
  std::vector<QVariant> objects_;
  std::function<void()> onPost_;
  ScreenNotificationCenter::Token token_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_CHANNELS_CHANNEL_SCREENS_FIXTURE_H_
