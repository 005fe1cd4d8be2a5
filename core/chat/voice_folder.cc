/*
 * Maps voice messages to files in one folder and moves recordings both ways through the shared
 * HTTP client. A recording is sent under its own file name and renamed to the id the server
 * returns, so a later Download for that id finds the file and skips the transfer. Names for files
 * of messages are built by FilePathFor, which also makes sure the folder exists.
 */
#include "core/chat/voice_folder.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/api/web_api.h"
#include "core/chat/message.h"
#include "core/chat/row_kind.h"
#include "core/entity/entity.h"
#include "core/network/http_client.h"
#include "core/network/http_utils.h"
#include "core/network/url_encoding.h"
#include "core/utils/clock.h"
#include "core/utils/commons.h"
#include "core/utils/file_utils.h"
#include "core/utils/json.h"
#include "core/utils/main_queue.h"
#include "core/utils/safe_base_name.h"
#include "core/utils/string_split.h"

namespace brixo {
namespace {

const char kExtension[] = ".amr";
const char kFormName[] = "file";
const char kDefaultUploadName[] = "voice";
const char kJsonKeyFileId[] = "_id";
std::string ErrorText(int code) {
  return HttpUtils::SharedUtils()->ErrorMessageFromStateCode(code);
}

void Report(const VoiceFolder::SendCompletion& completion, bool ok, const std::string& error) {
  if (completion) completion(ok, error);
}

}  // namespace

VoiceFolder::VoiceFolder(std::string path) : path_(std::move(path)) {}

std::string VoiceFolder::BasePath() const {
  const FileUtils* files = FileUtils::SharedFileUtils();
  if (!files->IsFileExist(path_)) files->CreateFolderAtPath(path_.c_str());
  return path_;
}

std::string VoiceFolder::PathByCurrentTime() const {
  return FilePathFor(std::to_string(Clock::NowSeconds()));
}

std::string VoiceFolder::SavePathWithMessage(const Message& message) const {
  const std::string entity_id = EntityIdOf(message);
  // The same reduction as in Download, so both give the same path for a message.
  return entity_id.empty() ? std::string() : FilePathFor(SafeBaseName(entity_id));
}

void VoiceFolder::Send(const std::string& file_path, const std::string& channel_id, bool to_channel,
                       SendCompletion completion) const {
  const std::string upload_name = UploadName(file_path);
  // The callback holds a copy of the folder, since the reply can arrive after this object is gone.
  auto uploaded = [folder = *this, upload_name,
                   completion = std::move(completion)](std::unique_ptr<HttpResponse> response) {
    const WebApiReply reply = WebApi::ReadEnvelope(*response);
    const std::string file_id = SafeBaseName(json::Text(reply.data, kJsonKeyFileId));
    if (!reply.ok()) return Report(completion, false, reply.error);
    // Without an id the recording keeps its name rather than becoming ".amr".
    if (file_id.empty()) return Report(completion, false, ErrorText(kReplyCodeInvalidInput));
    // With the upload name "1700000000.amr" and the id "f1", "1700000000.amr" in this folder
    // becomes "f1.amr".
    folder.RenameRecording(upload_name, file_id);
    Report(completion, true, std::string());
  };
  HttpClient::SharedClient()->Upload(file_path, kFormName, upload_name, channel_id, to_channel,
                                     true, std::move(uploaded));
}

void VoiceFolder::Download(const Message& message, DownloadCompletion completion) const {
  // Only what its row plays: any other file is not fetched into this folder.
  if (RowKindOf(message) != RowKind::kVoice) return;
  const std::string entity_id = EntityIdOf(message);
  const std::string path = FilePathFor(SafeBaseName(entity_id));
  if (FileUtils::SharedFileUtils()->IsFileExist(path)) {
    // Like every other path: the caller may be on the receive thread.
    if (completion) MainQueue::Post([path, completion] { completion(true, path, std::string()); });
    return;
  }
  // The transport reports success only for status 200 and removes the file
  // of a failed transfer itself.
  HttpClient::SharedClient()->Download(
      DOWNLOAD_URL() + "/" + PercentEncode(entity_id), path,
      [path, completion = std::move(completion)](std::unique_ptr<HttpResponse> response) {
        // The path is handed over on failure too, so the caller must look at the flag before
        // opening it.
        if (completion) completion(response->ok, path, response->ok ? "" : response->error);
      });
}

// Returns the id unreduced because the download URL needs it as the server knows it; callers pass
// it through SafeBaseName before making a file name of it.
std::string VoiceFolder::EntityIdOf(const Message& message) {
  Entity entity;
  if (!entity.InitWithJsonOrDie(message.entityJSON)) return std::string();
  return SafeBaseName(entity.id()).empty() ? std::string() : entity.id();
}

// Both "/a/b/x.amr" and "x.amr/" give "x.amr"; "" and "/" have no component and give "voice".
std::string VoiceFolder::UploadName(const std::string& file_path) {
  const std::vector<std::string> components = SplitNonEmpty(file_path, '/');
  return components.empty() ? kDefaultUploadName : components.back();
}

// The source is looked up in this folder by name alone, so a recording sent from elsewhere stays
// where it is.
void VoiceFolder::RenameRecording(const std::string& upload_name,
                                  const std::string& file_id) const {
  const std::string recording = SafeBaseName(upload_name);
  if (recording.empty()) return;
  // The server already has the voice message: a failed rename only costs a
  // download of the file later.
  std::rename((path_ + "/" + recording).c_str(), FilePathFor(file_id).c_str());
}

// Takes a bare id and adds the extension. RenameRecording builds its source path by hand because
// an upload name is already a whole file name.
std::string VoiceFolder::FilePathFor(const std::string& id) const {
  return BasePath() + "/" + id + kExtension;
}

}  // namespace brixo
