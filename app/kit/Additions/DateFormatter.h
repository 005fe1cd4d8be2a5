#ifndef BRIXO_APP_KIT_ADDITIONS_DATE_FORMATTER_H_
#define BRIXO_APP_KIT_ADDITIONS_DATE_FORMATTER_H_

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace bxk {

// Writes times in the local time zone of the moment with one locale and one
// pattern of QLocale's format characters.
class DateFormatter {
 public:
  DateFormatter(QLocale locale, QString pattern);

  QString stringFromDate(const QDateTime& date) const;

 private:
  QLocale locale_;
  QString pattern_;
};

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_DATE_FORMATTER_H_
