/*
 * Hands an error's localized description to AlertPresenter as the message.
 */
#include "app/kit/BXKAlert.h"

#include <QString>

#include "app/kit/AlertPresenter.h"

void BXKAlert::alertError(const BXCError& error) {
  AlertPresenter::present(QString::fromStdString(error.localizedDescription));
}
