#ifndef BRIXO_APP_SHELL_BUNDLE_VERSION_H_
#define BRIXO_APP_SHELL_BUNDLE_VERSION_H_

#include <QString>
#include <cstdint>

// The build number of this program, compared with the newest client the
// service offers.
class BundleVersion {
 public:
  BundleVersion() = delete;

  static QString text();
  // Tests pretend another build; a null text restores the compiled one.
  static void setTextForTesting(const QString& text);

  // True when the build is older than `versionCode` or its number does not
  // read as a whole decimal number.
  static bool isOlderThan(int64_t versionCode);
};

#endif  // BRIXO_APP_SHELL_BUNDLE_VERSION_H_
