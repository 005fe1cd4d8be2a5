#ifndef BRIXO_CORE_USER_TOKEN_H_
#define BRIXO_CORE_USER_TOKEN_H_

#include <memory>
#include <string>

#include "core/utils/coding_interface.h"

namespace brixo {

// The credentials of a signed-in session.
class Token : public CodingInterface {
 public:
  Token() = default;
  Token(const std::string& uid, const std::string& token, const std::string& im_token,
        const std::string& secret);

  // Quiet on failure: the text may hold credentials.
  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override;

  std::unique_ptr<Token> Clone() const;
  // The XMPP address without resource: uid@service domain.
  std::string XmppUsername() const;

  const std::string& uid() const { return uid_; }
  const std::string& token() const { return token_; }
  const std::string& im_token() const { return im_token_; }
  const std::string& secret() const { return secret_; }

 private:
  std::string uid_;
  std::string token_;
  std::string im_token_;
  std::string secret_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_TOKEN_H_
