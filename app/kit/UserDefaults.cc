/*
 * Keeps lists of texts in an INI file through QSettings, each list under its key as JSON. Setting
 * a list changes only what QSettings holds; synchronize() writes it out and then narrows the
 * file's mode, and the destructor does the same for what is left.
 */
#include "app/kit/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

QString UserDefaults::folderPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Brixo");
}

UserDefaults UserDefaults::standardUserDefaults() {
  return UserDefaults(std::make_unique<QSettings>(folderPath() + QStringLiteral("/defaults.ini"),
                                                  QSettings::IniFormat));
}

UserDefaults::UserDefaults(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}
UserDefaults::UserDefaults(UserDefaults&&) noexcept = default;
UserDefaults& UserDefaults::operator=(UserDefaults&&) noexcept = default;
// QSettings would write what is left on its own, in the mode the umask gives.
UserDefaults::~UserDefaults() {
  // An object that was moved from has no settings left to write.
  if (settings_) synchronize();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const {
  const QVariant stored = settings_->value(key);
  // An unquoted `a, b` in the file is read as a list, not a text, and so counts as no value.
  if (stored.typeId() != QMetaType::QString) return {};
  const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
  if (!document.isArray()) return {};
  QStringList texts;
  for (const QJsonValue& item : document.array()) {
    // One item of another type voids the whole list: ["a", 1] gives an empty list, not "a" alone.
    if (!item.isString()) return {};
    texts.append(item.toString());
  }
  return texts;
}

void UserDefaults::setStringArray(const QStringList& texts, const QString& key) {
  const QJsonDocument document(QJsonArray::fromStringList(texts));
  settings_->setValue(key, QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

bool UserDefaults::synchronize() {
  // The write comes first, since the file must exist before its mode can be set.
  settings_->sync();
  // Later writes keep the mode of the file they replace.
  QFile::setPermissions(settings_->fileName(), QFile::ReadOwner | QFile::WriteOwner);
  return settings_->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const { return settings_->fileName(); }
