#include "app/kit/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

namespace {

QString defaultsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Brixo/defaults.ini");
}

}  // namespace

UserDefaults UserDefaults::standardUserDefaults() {
  return UserDefaults(std::make_unique<QSettings>(defaultsFilePath(), QSettings::IniFormat));
}

UserDefaults::UserDefaults(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}
UserDefaults::UserDefaults(UserDefaults&&) noexcept = default;
UserDefaults& UserDefaults::operator=(UserDefaults&&) noexcept = default;
UserDefaults::~UserDefaults() = default;

QStringList UserDefaults::stringArrayForKey(const QString& key) const {
  const QVariant stored = settings_->value(key);
  if (stored.typeId() != QMetaType::QString) return {};
  const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
  if (!document.isArray()) return {};
  QStringList texts;
  for (const QJsonValue& item : document.array()) {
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
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const { return settings_->fileName(); }
