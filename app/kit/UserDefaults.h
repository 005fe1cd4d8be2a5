#ifndef BRIXO_APP_KIT_USER_DEFAULTS_H_
#define BRIXO_APP_KIT_USER_DEFAULTS_H_

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// The user's small preferences, kept in an INI file in the config folder
// ($XDG_CONFIG_HOME/Brixo). A list of texts is stored as one JSON array
// text, since INI reads a one-element list back as a plain text.
class UserDefaults {
 public:
  // The defaults file of the current config folder.
  static UserDefaults standardUserDefaults();
  // The config folder.
  static QString folderPath();

  UserDefaults(UserDefaults&&) noexcept;
  UserDefaults& operator=(UserDefaults&&) noexcept;
  ~UserDefaults();

  // The texts under `key`; empty when the key is missing or holds anything
  // but a JSON array of texts.
  QStringList stringArrayForKey(const QString& key) const;
  void setStringArray(const QStringList& texts, const QString& key);

  // Writes what was set to the file now, for the user alone (0600); false
  // when that failed.
  bool synchronize();

  QString filePath() const;

 private:
  explicit UserDefaults(std::unique_ptr<QSettings> settings);

  std::unique_ptr<QSettings> settings_;
};

#endif  // BRIXO_APP_KIT_USER_DEFAULTS_H_
