/*
 * Installs the app-wide helpers, translations and framework hooks for as long as the object lives.
 * The constructor puts the main queue in first, and the destructor takes its executor out last, so
 * the steps between run with it in place. The helper objects are members and outlast the
 * destructor's body.
 */
#include "app/shell/AppEnvironment.h"

#include <QCoreApplication>
#include <QTranslator>

#include "app/kit/Accessibility.h"
#include "app/kit/BXKKeychain.h"
#include "app/kit/BackgroundWork.h"
#include "app/kit/CursorBlinkTimeout.h"
#include "app/kit/FocusSpokenFirst.h"
#include "app/kit/PopupPlacement.h"
#include "app/kit/QtMainQueue.h"
#include "app/kit/ReturnPressesButtons.h"
#include "app/kit/SecretTextEvents.h"
#include "app/kit/TextFieldMenus.h"
#include "app/kit/UnseenNews.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/shell/DataFolders.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/Utils/BXCRuntime.h"

AppEnvironment::AppEnvironment()
    : translator_(std::make_unique<QTranslator>()),
      cursorBlink_(std::make_unique<CursorBlinkTimeout>()),
      returnPresses_(std::make_unique<ReturnPressesButtons>()),
      focusSpokenFirst_(std::make_unique<FocusSpokenFirst>()),
      popupPlacement_(std::make_unique<PopupPlacement>()),
      textFieldMenus_(std::make_unique<TextFieldMenus>()) {
  QtMainQueue::install();
  bxk::installAccessibleFactory();
  bxk::maskSecretTextEvents();
  UnseenNews::install();
  bxk::showKeyboardFocus();
  // A failed load is not fatal: qtTrId then returns the key itself, so the app still starts.
  if (translator_->load(QStringLiteral(":/i18n/brixo_en.qm"))) {
    QCoreApplication::installTranslator(translator_.get());
  } else {
    qWarning("the texts are missing; keys stand in for them");
  }
  // The framework asks for its texts by key and gets them from the same translator as the app.
  BXCSetLocalizedStringLookup(
      [](const std::string& key) { return qtTrId(key.c_str()).toStdString(); });
  alertLocalWriteFailures(true);
}

AppEnvironment::~AppEnvironment() {
  alertLocalWriteFailures(false);
  // Keychain and background work is finished while the windows, the texts and the executor are
  // still in place.
  BXKKeychain::sharedKeychain().finishBeforeQuit();
  bxk::waitForBackgroundWork();
  // The sign-in front lives in a static: let it go while the core it holds
  // still stands.
  BXCAuth::setSharedAuth(nullptr);
  WindowManager::sharedManager().setDefaultWindow(nullptr);
  WindowController::closeAll();
  // The lookup goes before the translator it draws on. The translator itself is still alive here,
  // as members are destroyed after this body.
  BXCSetLocalizedStringLookup({});
  QCoreApplication::removeTranslator(translator_.get());
  BXCInstallMainQueueExecutor(nullptr);
}
