#ifndef BRIXO_APP_SHELL_SIGN_IN_SCREEN_H_
#define BRIXO_APP_SHELL_SIGN_IN_SCREEN_H_

#include <QString>

class BXCTeam;
class ViewController;

// What every sign-in screen does to its window as it appears: styled like the
// main window, fixed in size, and the default window. Nothing without one.
void prepareSignInWindow(ViewController& screen);

// Closes the window showing the screen, if any.
void closeOwnWindow(ViewController& screen);

// After a sign-in: the credentials into the keychain, the team into the
// accounts registry as the last one.
void saveSignedInAccount(const BXCTeam* team, const QString& subdomain, const QString& username,
                         const QString& password);

#endif  // BRIXO_APP_SHELL_SIGN_IN_SCREEN_H_
