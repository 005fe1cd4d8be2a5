/*
 * Gives the app read access to one session's credentials, held in a core token with no setters
 * here. The core's token() and im_token() appear under the names of the protocols they serve, HTTP
 * and XMPP, and the XMPP login pairs a username made by the core with the IM token as password.
 */
#ifndef BRIXO_COCOA_BXC_TOKEN_H_
#define BRIXO_COCOA_BXC_TOKEN_H_

#include <memory>
#include <string>

#include "core/user/token.h"

// The credentials of a session.
class BXCToken {
 public:
  // initWithUID:httpToken:xmppToken:secret:
  static std::shared_ptr<BXCToken> createWithUID(const std::string& uid,
                                                 const std::string& httpToken,
                                                 const std::string& xmppToken,
                                                 const std::string& secret);
  // tokenWithCoreToken:
  static std::shared_ptr<BXCToken> tokenWithCoreToken(const brixo::Token& token);

  BXCToken(const BXCToken&) = delete;
  BXCToken& operator=(const BXCToken&) = delete;

  std::string uid() const { return token_->uid(); }
  std::string httpToken() const { return token_->token(); }
  std::string xmppToken() const { return token_->im_token(); }
  std::string secret() const { return token_->secret(); }
  std::string XMPPUsername() const { return token_->XmppUsername(); }
  std::string XMPPPassword() const { return token_->im_token(); }

  // Valid only while this wrapper lives.
  const brixo::Token& coreToken() const { return *token_; }

 private:
  explicit BXCToken(std::unique_ptr<brixo::Token> token);

  std::unique_ptr<brixo::Token> token_;
};

#endif  // BRIXO_COCOA_BXC_TOKEN_H_
