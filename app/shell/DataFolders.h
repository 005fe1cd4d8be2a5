#ifndef BRIXO_APP_SHELL_DATA_FOLDERS_H_
#define BRIXO_APP_SHELL_DATA_FOLDERS_H_

// The folders of the user's data, cache and settings are made the user's
// alone before anything is written in them; false, after an alert naming
// it, when one belongs to another user or leads to another user's place.
bool claimDataFolders();

// A write of the local data that fails (a full disk, an I/O error) is told
// in an alert, once per folder, while the session goes on; false stops it.
void alertLocalWriteFailures(bool enabled);

#endif  // BRIXO_APP_SHELL_DATA_FOLDERS_H_
