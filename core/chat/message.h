#ifndef BRIXO_CORE_CHAT_MESSAGE_H_
#define BRIXO_CORE_CHAT_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <string>

namespace brixo {

// One chat message, whatever it came from: a web API reply, a stanza, a
// cache row or an outgoing factory.
class Message {
 public:
  // The conversation kind; the web API calls it "ref_type".
  enum ChannelType : int32_t { kChannel = 1, kIM = 2 };
  enum StanzaType : int32_t {
    kStanzaChat = 0,
    kStanzaGroupchat = 1,
    kStanzaHeadline = 2,
    kStanzaError = 3,
    kStanzaUnknown = 4,
  };
  // Delivery state as the chat manager keeps it.
  enum State : int32_t { kStateNormal = 0, kStateFailed = 1, kStateSending = 2 };

  Message() = default;
  virtual ~Message() = default;

  std::unique_ptr<Message> Clone() const;

  // Fills the message from one message object of a web API reply. False, with
  // the message unchanged, when the text is not JSON.
  bool InitWithJsonOrDie(const std::string& json);

  // Recomputes `preview` from the content.
  void GenPreview();

  std::string messageID;
  std::string fromID;
  std::string toID;
  std::string text;
  int32_t clientType = 0;
  int32_t fromType = 0;
  int32_t toType = 0;
  bool enableMarkdown = true;
  int32_t contentType = -1;
  std::string attachmentJSON;
  std::string entityJSON;
  StanzaType stanzaType = kStanzaUnknown;
  std::string clientMessageID = "0";
  int64_t createdAt = 0;
  bool visible = true;
  bool read = true;
  bool star = false;
  std::string uid;
  std::string clientID;
  State state = kStateNormal;
  std::string IMID;
  std::string channelID;
  std::string preview;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_MESSAGE_H_
