#ifndef BRIXO_APP_KIT_EXTERNAL_URL_H_
#define BRIXO_APP_KIT_EXTERNAL_URL_H_

class QUrl;

// Opens the address in the desktop's handler when its scheme is http, https
// or mailto; any other address is logged and left alone. True when handed on;
// a desktop without a handler (no browser) is told to the user.
bool openExternalUrl(const QUrl& url);

#endif  // BRIXO_APP_KIT_EXTERNAL_URL_H_
