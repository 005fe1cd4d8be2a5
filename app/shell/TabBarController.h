#ifndef BRIXO_APP_SHELL_TAB_BAR_CONTROLLER_H_
#define BRIXO_APP_SHELL_TAB_BAR_CONTROLLER_H_

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKView.h"
#include "app/kit/WeakDelegate.h"
#include "app/shell/TabBarControllerDelegate.h"
#include "cocoa/BXCUser.h"

namespace Ui {
class TabBarController;
}
class BXKAnnouncementView;
class BXKButton;
class BXKUserStatusView;
class QMenu;
class QUrl;

// The narrow bar at the main window's left edge: the user's avatar and
// presence, a column of entry buttons, and the presence, personal and team
// menus.
class TabBarController : public ViewController {
  Q_OBJECT

 public:
  // One entry: a list pane with its detail pane.
  struct Item {
    ViewController* viewController = nullptr;
    ViewController* detailViewController = nullptr;
    std::optional<QPixmap> image;
    std::optional<QPixmap> highlightImage;
    std::optional<QString> title;
  };

  TabBarController();
  ~TabBarController() override;

  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }
  TabBarControllerDelegate* delegate() const { return delegate_.get(); }

  // addViewController:detailViewController:image:highlightImage:title:
  // The panes are not owned; their button appears at the next appearance.
  void addViewController(ViewController* viewController, ViewController* detailViewController,
                         const std::optional<QPixmap>& image,
                         const std::optional<QPixmap>& highlightImage,
                         const std::optional<QString>& title);
  const std::vector<Item>& items() const { return items_; }

  int64_t selectedIndex() const { return selectedIndex_; }
  // Every write reports an existing entry, the current one too.
  void setSelectedIndex(int64_t index);

  void viewWillAppear() override;

  void _barButtonDidClick(int tag);
  void _userHeaderButtonDidClick();
  void _statusButtonDidClick();
  void _personalActionButtonDidClick();
  void _teamActionButtonDidClick();
  void _onlineStatusButtonDidClick();
  void _awayStatusButtonDidClick();
  void _busyStatusButtonDidClick();
  void _offlineStatusButtonDidClick();
  void _accountSettingButtonDidClick();
  void _configureIntegrationsButtonDidClick();
  void _sendInvitesButtonDidClick();
  void _openTeamSiteButtonDidClick();
  void _openTeamSettingButtonDidClick();
  void _helpButtonDidClick();

  // The menus, read afresh from the session each time.
  std::unique_ptr<QMenu> statusMenu();
  std::unique_ptr<QMenu> personalMenu();
  std::unique_ptr<QMenu> teamMenu();

  // The column of entry buttons, none before the first appearance.
  BXKView* entryColumn() const { return column_.data(); }
  BXKUserStatusView& userStatusView() const;
  BXKButton& userHeaderButton() const;
  BXKButton& logoButton() const;

 protected:
  void setupUi(QWidget* root) override;

 private:
  using PageBuilder = std::optional<QUrl> (*)(const QString& subdomain);

  void layoutEntryColumn();
  void loadAvatar();
  void setStatus(BXCStatusType status);
  void openTeamPage(PageBuilder builder) const;
  static void popUp(std::unique_ptr<QMenu> menu, QWidget& over);
  // The presence's name as the status menu shows it; empty for offline.
  static QString statusTitle(BXCStatusType status);

  std::unique_ptr<Ui::TabBarController> ui_;
  std::vector<Item> items_;
  int64_t selectedIndex_ = 0;
  WeakDelegate<TabBarControllerDelegate> delegate_;
  QPointer<BXKView> column_;
  // Tells a screen reader of the presence the user chose.
  QPointer<BXKAnnouncementView> statusAnnouncement_;
};

#endif  // BRIXO_APP_SHELL_TAB_BAR_CONTROLLER_H_
