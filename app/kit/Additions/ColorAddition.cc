/*
 * Turns numbers and text into colours by two routes with different strictness. colorWithHexString
 * wants exactly six characters after its prefixes and reads them pair by pair, while colorWithHex
 * takes a number of any length through leadingHex and keeps its low 24 bits.
 */
#include "app/kit/Additions/ColorAddition.h"

#include <limits>
#include <optional>

namespace bxk {

namespace {

constexpr int kHexDigits = 6;

std::optional<int> hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return std::nullopt;
}

// The value of the hex digits at the start of `text`, saturated at the
// largest 32-bit value; none when it does not start with one.
std::optional<uint32_t> leadingHex(QStringView text) {
  std::optional<uint32_t> value;
  for (const QChar c : text) {
    const std::optional<int> digit = hexDigit(c);
    if (!digit) break;
    const uint32_t sofar = value.value_or(0);
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    // Above 0x0FFFFFFF another shift would lose the top digit, so the value sticks at the maximum:
    // "123456789" gives 0xFFFFFFFF, which colours white.
    value = sofar > (kMax >> 4) ? kMax : (sofar << 4) | static_cast<uint32_t>(*digit);
  }
  return value;
}

double clampedAlpha(double alpha) {
  if (!(alpha >= 0.0)) return 0.0;  // also NaN
  return alpha > 1.0 ? 1.0 : alpha;
}

}  // namespace

QColor colorWithHexRGB(uint32_t rgb) {
  return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor colorWithHexString(const QString& text) {
  QString digits = text.trimmed().toUpper();
  if (digits.size() < kHexDigits) return QColor(Qt::transparent);
  // The order matters: "0x#81B29A" loses both prefixes, but "#0x81B29A" keeps its "0X" and fails
  // the length check.
  if (digits.startsWith(QLatin1String("0X"))) digits.remove(0, 2);
  if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  if (digits.size() != kHexDigits) return QColor(Qt::transparent);
  const QStringView view(digits);
  const auto component = [&view](int index) {
    // Reading stops at the first bad character, so "1G" is 1, not 16.
    return static_cast<int>(leadingHex(view.mid(index * 2, 2)).value_or(0));
  };
  return QColor::fromRgb(component(0), component(1), component(2));
}

QColor colorFromInt(int32_t value) { return colorWithHexRGB(static_cast<uint32_t>(value)); }

QColor colorWithHex(const QString& text, double alpha) {
  QStringView rest(text);
  while (!rest.isEmpty() && rest.front().isSpace()) rest = rest.mid(1);
  const bool prefixed = rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
  // Short numbers are not widened: "FFF" is 0x000FFF, a blue, not white.
  std::optional<uint32_t> value = leadingHex(prefixed ? rest.mid(2) : rest);
  // "0x" with no digits after it still read its "0".
  if (!value && prefixed) value = 0;
  // This black is opaque, whatever alpha was asked for.
  if (!value) return QColor(Qt::black);
  QColor color = colorWithHexRGB(*value);
  color.setAlphaF(static_cast<float>(clampedAlpha(alpha)));
  return color;
}

}  // namespace bxk
