#ifndef BRIXO_APP_GALLERY_GALLERY_CHAT_SAMPLES_H_
#define BRIXO_APP_GALLERY_GALLERY_CHAT_SAMPLES_H_

#include <string>

// Made-up messages the gallery's demo sessions keep in their caches.
namespace gallery_chat_samples {

// A picture message's shown size: its thumbnail's, so the cached picture
// is found under the address the row asks for.
inline constexpr int kPictureWidth = 240;
inline constexpr int kPictureHeight = 150;

// Two days of a channel with a message of every row kind (text with a
// mention, bold, colours and a link; activity, picture, file, snippet,
// document, link preview, mail, comment, card, voice), one failed and one
// still sending; the picture is in the picture cache.
void saveEveryRowKind(const std::string& channelID);

// Names, links and markup from other people that must show as they are.
void saveHostileRows(const std::string& channelID);

}  // namespace gallery_chat_samples

#endif  // BRIXO_APP_GALLERY_GALLERY_CHAT_SAMPLES_H_
