#include "tests/app/support/focus_return.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ChannelSettingViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/BoxViewController.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/tab_walk.h"
#include "tests/support/test_environment.h"

namespace brixo::test {

namespace {

bool HasKeyboard(const QWidget* widget) {
  const QWidget* const focus = QApplication::focusWidget();
  return widget && focus && (widget == focus->window() || widget->isAncestorOf(focus));
}

// A sheet whose content is a `Screen` has the keyboard.
template <typename Screen>
bool SheetHasKeyboard() {
  for (const auto& controller : WindowController::openControllers()) {
    if (qobject_cast<Screen*>(controller->contentViewController()) &&
        HasKeyboard(controller->window())) {
      return true;
    }
  }
  return false;
}

// The side panel shows a `Screen`, slid in.
template <typename Screen>
bool PanelShows(const ChatViewController& chat) {
  const BXKNavigationController* const panel = chat.childNavigationController();
  ViewController* const top = panel ? panel->topViewController() : nullptr;
  return qobject_cast<Screen*>(top) && top->view()->pos() == QPoint(0, 0);
}

template <typename Screen>
bool PanelHasKeyboard(const ChatViewController& chat) {
  return PanelShows<Screen>(chat) && HasKeyboard(chat.childNavigationController()->view());
}

QWidget* Focused(QWidget* control) {
  if (!control) return nullptr;
  control->setFocus(Qt::TabFocusReason);
  return WaitFor([control] { return control->hasFocus(); }) ? control : nullptr;
}

QWidget* Button(ChatViewController& chat, const char* name) {
  return Focused(chat.view()->findChild<QPushButton*>(QString::fromLatin1(name)));
}

// A file chooser of its own window, as the desktop's is: it takes the
// keyboard, then closes and hands on the file.
void ChooseThroughAWindow(const QString& folder) {
  UploadFileChooser::setChooser([folder](QWidget* window, UploadFileChooser::Chosen chosen) {
    auto* const dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* const field = new QLineEdit(dialog);
    QObject::connect(qApp, &QApplication::focusChanged, dialog,
                     [dialog, field, folder, chosen](QWidget*, QWidget* now) {
                       if (now != field) return;
                       dialog->close();
                       chosen(folder + QStringLiteral("/notes.txt"), folder);
                     });
    dialog->show();
    dialog->activateWindow();
    field->setFocus();
  });
}

// The member list's row that adds members, with the panel open.
QWidget* AddMemberRow(ChatViewController& chat) {
  if (!PanelShows<ChannelMembersViewController>(chat)) {
    auto* const members = chat.view()->findChild<QPushButton*>(QStringLiteral("_membersButton"));
    if (members) members->click();
    if (!WaitFor([&chat] { return PanelShows<ChannelMembersViewController>(chat); }))
      return nullptr;
  }
  auto* const table = chat.childNavigationController()->view()->findChild<BXKTableView*>(
      QStringLiteral("_membersTableView"));
  if (!Focused(table)) return nullptr;
  return WaitFor([table] { return table->currentRow() == 0; }) ? table : nullptr;
}

}  // namespace

std::vector<FocusReturnCase> ConversationSheetsAndPanels(ChatViewController& chat) {
  const QString folder = QString::fromStdString(MakeTempDir("focus-return"));
  QFile file(folder + QStringLiteral("/notes.txt"));
  if (file.open(QIODevice::WriteOnly)) file.write("notes");
  file.close();
  ChooseThroughAWindow(folder);
  ChatViewController* const screen = &chat;
  return {
      {"files box", [screen] { return Button(*screen, "_boxButton"); },
       [screen] { return PanelHasKeyboard<BoxViewController>(*screen); }},
      {"member list", [screen] { return Button(*screen, "_membersButton"); },
       [screen] { return PanelHasKeyboard<ChannelMembersViewController>(*screen); }},
      {"notification preference", [screen] { return Button(*screen, "_settingButton"); },
       [] { return SheetHasKeyboard<ChannelSettingViewController>(); }},
      {"upload sheet after a file chooser", [screen] { return Button(*screen, "_uploadButton"); },
       [] { return SheetHasKeyboard<UploadFileViewController>(); }},
      {"add-member sheet over the member list", [screen] { return AddMemberRow(*screen); },
       [] { return SheetHasKeyboard<ChannelAddMemberViewController>(); }},
  };
}

void ExpectFocusReturns(const std::vector<FocusReturnCase>& cases,
                        const std::function<bool(const QString& key)>& press) {
  for (const FocusReturnCase& each : cases) {
    SCOPED_TRACE(each.name);
    const QPointer<QWidget> opener = each.opener();
    ASSERT_FALSE(opener.isNull()) << "no control to open it";
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(WaitFor(each.opened)) << "it did not open with the keyboard in it";
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitFor([&opener] { return opener && opener->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
  }
}

}  // namespace brixo::test
