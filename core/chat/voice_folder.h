#ifndef BRIXO_CORE_CHAT_VOICE_FOLDER_H_
#define BRIXO_CORE_CHAT_VOICE_FOLDER_H_

#include <functional>
#include <string>

namespace brixo {

class Message;

// The voice folder of one user of one team: names its AMR files, uploads a
// recording to the file box, which posts it as a voice message, and fetches
// the file of a voice message. Ids from outside become file names only as
// safe base names, so nothing is written outside the folder.
class VoiceFolder {
 public:
  using SendCompletion = std::function<void(bool ok, const std::string& error)>;
  using DownloadCompletion =
      std::function<void(bool ok, const std::string& path, const std::string& error)>;

  explicit VoiceFolder(std::string path);

  // The folder, created when missing.
  std::string BasePath() const;
  // Where a new recording goes: the current time in seconds + ".amr".
  std::string PathByCurrentTime() const;
  // Empty when the message's entity JSON names no usable id.
  std::string SavePathWithMessage(const Message& message) const;

  // Uploads the recording at `file_path`; on success the file named like
  // it in this folder takes the file box's id as its name. The completion
  // runs once, on the main queue.
  void Send(const std::string& file_path, const std::string& channel_id, bool to_channel,
            SendCompletion completion) const;
  // Makes the file of a voice message present; the completion runs exactly
  // once, on the main queue, also for a file already there. A message whose
  // row is not a voice bubble is skipped without a completion.
  void Download(const Message& message, DownloadCompletion completion) const;

 private:
  // The entity's "_id" as it came; empty when the JSON does not read or
  // the id reduces to no usable file name.
  static std::string EntityIdOf(const Message& message);
  // The last non-empty component of the path; "voice" when there is none.
  static std::string UploadName(const std::string& file_path);
  // Gives the recording named `upload_name` in this folder the file box's id.
  void RenameRecording(const std::string& upload_name, const std::string& file_id) const;
  std::string FilePathFor(const std::string& id) const;

  std::string path_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_VOICE_FOLDER_H_
