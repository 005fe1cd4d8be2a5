/*
 * Checks that the text keys named in the sources have English texts, and that images load by name.
 * KeysInSources scans the source folders on disk at run time, and the first test looks up each key
 * it finds. The other tests pin a few exact texts, through Qt and through the framework's own
 * lookup, and the result for an unknown key or image.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "app/kit/BXKImage.h"
#include "cocoa/BXCTypes.h"
#include "tests/app/support/message_capture.h"

namespace {

// Every "S_" key the app's and the framework's sources name, with the file
// that names it.
QHash<QString, QString> KeysInSources() {
  static const QRegularExpression key(QStringLiteral("\"(S_[A-Z0-9_]+)\""));
  static const QRegularExpression uiKey(QStringLiteral("<string[^>]*>(S_[A-Z0-9_]+)</string>"));
  // A key named in several files keeps only the last path scanned, so a failure names one place to
  // look, not all of them.
  QHash<QString, QString> keys;
  for (const char* folder : {"app", "cocoa"}) {
    QDirIterator files(QStringLiteral(BRIXO_SOURCE_DIR "/") + QLatin1String(folder),
                       {"*.cc", "*.h", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      for (const QRegularExpression* pattern : {&key, &uiKey}) {
        auto found = pattern->globalMatch(text);
        while (found.hasNext()) keys.insert(found.next().captured(1), path);
      }
    }
  }
  return keys;
}

TEST(TextsTest, EveryKeyTheSourcesUseHasItsEnglish) {
  const QHash<QString, QString> keys = KeysInSources();
  // A scan that found nothing, for instance because of a wrong source folder, would let the loop
  // below pass without checking anything.
  EXPECT_TRUE(keys.contains(QStringLiteral("S_UNKNOWN_ERROR_CODE"))) << "the scan finds keys";
  for (auto key = keys.cbegin(); key != keys.cend(); ++key) {
    const QString text = qtTrId(key.key().toLatin1().constData());
    // qtTrId returns the id itself when it has no translation, so a text equal to its key means
    // the entry is missing.
    EXPECT_NE(text, key.key()) << key.key().toStdString() << " used in "
                               << key.value().toStdString() << " has no English text";
    EXPECT_FALSE(text.isEmpty()) << key.key().toStdString();
  }
}

TEST(TextsTest, KeysReadAsTheirTextsAndUnknownKeysAsThemselves) {
  // Placeholders such as %1 and trailing spaces or line breaks are part of the text and must come
  // back unchanged.
  const std::vector<std::pair<const char*, QString>> cases = {
      {"S_CONNECTION_NO_REPLY",
       QStringLiteral("No answer from the server %1. Check your network connection and try "
                      "again.")},
      {"S_CHECK_TEAM_ERROR_404", QStringLiteral("That team doesn't exist")},
      {"S_LOGIN_FORGET_PASSWORD", QStringLiteral("Forgot password?")},
      {"S_ACTION_HELP_AND_FEEDBACK", QStringLiteral("Help & Feedback")},
      {"S_NEW_VERSION_DESC_WORD", QStringLiteral("What's new: \n\n")},
      {"S_NEW_VERSION_WORD", QStringLiteral("New version: ")},
      {"S_NO_SUCH_KEY", QStringLiteral("S_NO_SUCH_KEY")},
  };
  for (const auto& [key, text] : cases) {
    EXPECT_EQ(qtTrId(key), text) << key;
    EXPECT_EQ(BXCLocalizedString(key), text.toStdString()) << "through the framework: " << key;
  }
}

TEST(ImagesTest, NamedImagesComeFromTheResourcesAndAMissingOneIsNullAndLogged) {
  const QPixmap status = BXKImage::named(QStringLiteral("status_item"));
  EXPECT_FALSE(status.isNull());
  EXPECT_EQ(status.size(), QSize(18, 18));

  // The capture has to be in place before the failing lookup, since the log message is half of
  // what is checked.
  brixo::test::MessageCapture messages;
  EXPECT_TRUE(BXKImage::named(QStringLiteral("no_such_image")).isNull());
  EXPECT_TRUE(messages.contains(QStringLiteral("no image named no_such_image")));
}

}  // namespace
