#ifndef BRIXO_APP_SHELL_SIGN_IN_SCREEN_H_
#define BRIXO_APP_SHELL_SIGN_IN_SCREEN_H_

#include <QString>

#include "cocoa/Authorization/BXCAuth.h"

class BXCTeam;
class ViewController;

// What every sign-in screen does to its window as it appears: styled like the
// main window, fixed in size, and the default window. Nothing without one.
void prepareSignInWindow(ViewController& screen);

// Closes the window showing the screen, if any.
void closeOwnWindow(ViewController& screen);

// Tells the user why a team lookup or sign-in failed: one alert, except for
// an account that has no password yet, which goes on to set one.
void alertSignInFailure(BXCAuthError error, const BXCError& reason);

// Tells the user, once, of every damaged local file that was set aside; after
// the current event, so the window is drawn behind the alert.
void alertSetAsideLocalFiles();

// After a sign-in: the credentials into the keychain, the team into the
// accounts registry as the last one.
void saveSignedInAccount(const BXCTeam* team, const QString& subdomain, const QString& username,
                         const QString& password);

#endif  // BRIXO_APP_SHELL_SIGN_IN_SCREEN_H_
