/*
 * Decides whether a link opens at once or only after the user agrees, and words the question.
 * openLinkShownAs goes by linkNeedsQuestion, either straight to openExternalUrl or through
 * openLinkAfterQuestion, which opens nothing unless confirmed. Hosts are compared as whole sets,
 * so their order and repeats do not matter.
 */
#include "app/kit/LinkQuestion.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include "app/kit/AlertPresenter.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/LinkHosts.h"

namespace {

// The hosts the question names: those the target opens, in ASCII form.
QString targetHosts(const QUrl& target) {
  const QSet<QString> hosts = bxk::hostsOpenedBy(target);
  QStringList names(hosts.begin(), hosts.end());
  names.removeAll(QString());
  // A QSet has no fixed order; sorting words the question the same way each time.
  names.sort();
  return names.join(QStringLiteral(", "));
}

}  // namespace

namespace bxk {

bool linkNeedsQuestion(const QString& text, const QUrl& target) {
  const QSet<QString> opened = hostsOpenedBy(target);
  // Unreadable hosts must be caught here: one on each side would compare equal below, as the same
  // empty string.
  if (opened.isEmpty() || opened.contains(QString()) || holdsBidiControl(text)) return true;
  const QSet<QString> shown = hostsShownBy(text);
  return !shown.isEmpty() && shown != opened;
}

bool openLinkShownAs(const QString& text, const QUrl& target, const QRect& near) {
  if (linkNeedsQuestion(text, target)) return openLinkAfterQuestion(target, near);
  return openExternalUrl(target);
}

QString linkQuestionText(const QUrl& target) {
  const QString host = targetHosts(target);
  return host.isEmpty() ? qtTrId("S_LINK_OPENS_NO_HOST").arg(target.toString(QUrl::FullyEncoded))
                        : qtTrId("S_LINK_OPENS_ELSEWHERE").arg(host);
}

bool openLinkAfterQuestion(const QUrl& target, const QRect& near) {
  if (!AlertPresenter::confirm(linkQuestionText(target), qtTrId("S_BUTTON_TITLE_OPEN_LINK"),
                               qtTrId("S_BUTTON_TITLE_CANCEL"),
                               AlertPresenter::DefaultButton::Cancel,
                               qtTrId("S_LINK_QUESTION_TITLE"), near)) {
    return false;
  }
  return openExternalUrl(target);
}

}  // namespace bxk
