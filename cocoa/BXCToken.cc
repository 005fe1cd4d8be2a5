/*
 * Builds token wrappers from four texts, given directly or read from a core token.
 */
#include "cocoa/BXCToken.h"

#include <utility>

BXCToken::BXCToken(std::unique_ptr<brixo::Token> token) : token_(std::move(token)) {}

std::shared_ptr<BXCToken> BXCToken::createWithUID(const std::string& uid,
                                                  const std::string& httpToken,
                                                  const std::string& xmppToken,
                                                  const std::string& secret) {
  // All four arguments are strings, so their order alone tells the tokens and the secret apart.
  return std::shared_ptr<BXCToken>(
      new BXCToken(std::make_unique<brixo::Token>(uid, httpToken, xmppToken, secret)));
}

std::shared_ptr<BXCToken> BXCToken::tokenWithCoreToken(const brixo::Token& token) {
  // token() fills the HTTP slot, im_token() the XMPP one.
  return createWithUID(token.uid(), token.token(), token.im_token(), token.secret());
}
