#ifndef BRIXO_APP_KIT_EXTERNAL_URL_H_
#define BRIXO_APP_KIT_EXTERNAL_URL_H_

class QUrl;

// Opens the address in the desktop's handler when its scheme is http, https
// or mailto; any other address is logged and left alone. True when handed on.
bool openExternalUrl(const QUrl& url);

#endif  // BRIXO_APP_KIT_EXTERNAL_URL_H_
