#ifndef BRIXO_APP_KIT_BXK_UTILS_H_
#define BRIXO_APP_KIT_BXK_UTILS_H_

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>
#include <optional>

// A stretch of text in UTF-16 units.
struct BXKRange {
  qsizetype location = 0;
  qsizetype length = 0;

  bool operator==(const BXKRange&) const = default;
};

// Operations several screens share; no state of their own.
class BXKUtils {
 public:
  using MachineIdSource = std::function<QByteArray()>;

  BXKUtils() = delete;

  // + (NSString *)serialNumber
  // A device id derived from the machine id, which itself never leaves the
  // process; none when the machine has no id.
  static std::optional<QString> serialNumber();
  // Tests hand in their own machine id; an empty source restores the
  // system's. Returns the previous source.
  static MachineIdSource setMachineIdSource(MachineIdSource source);

  // + (void)setDockNumUnread:(NSUInteger)count
  static void setDockNumUnread(quint64 count);

  // + (CGFloat)screenScale
  static double screenScale();

  // Whether the program is a client of a Wayland compositor, which places
  // its windows itself and shows a client nothing of the others.
  static bool isWaylandSession();

  // + (NSRange)rangeAdjustEmojiString:(NSString *)string range:(NSRange)range
  // Both fields of the result are the number of user-perceived characters
  // inside `range` (clipped to the text).
  static BXKRange rangeAdjustEmojiString(const QString& string, BXKRange range);

  // The team's web pages; none unless the subdomain is one host-name label.
  // + (NSURL *)profileURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> profileURLFromSubdomain(const QString& subdomain);
  // + (NSURL *)forgotPasswordURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> forgotPasswordURLFromSubdomain(const QString& subdomain);
  // + (NSURL *)serviceURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> serviceURLFromSubdomain(const QString& subdomain);
  // + (NSURL *)invitesURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> invitesURLFromSubdomain(const QString& subdomain);
  // + (NSURL *)helpURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> helpURLFromSubdomain(const QString& subdomain);
  // + (NSURL *)dashboardURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> dashboardURLFromSubdomain(const QString& subdomain);
  // + (NSURL *)teamSettingURLFromSubdomain:(NSString *)subdomain
  static std::optional<QUrl> teamSettingURLFromSubdomain(const QString& subdomain);

  // + (CGSize)imageSizeWithOriginSize:(CGSize)originSize maxSize:(CGSize)maxSize
  // Fits the size into the box keeping its aspect; never enlarges. A zero
  // side takes the box's side.
  static QSizeF imageSizeWithOriginSize(QSizeF originSize, QSizeF maxSize);

  // + (NSString *)fileLengthStringWithLength:(unsigned long long)length
  static QString fileLengthStringWithLength(quint64 length);
};

#endif  // BRIXO_APP_KIT_BXK_UTILS_H_
