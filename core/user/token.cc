/*
 * Moves a session's credentials between memory and JSON and derives the XMPP address from the uid.
 * Reading and writing use the same four keys, so text from ToJson can be read back by
 * InitWithJsonOrDie.
 */
#include "core/user/token.h"

#include "core/utils/commons.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"

namespace brixo {
namespace {

const char kJsonKeyToken[] = "token";
const char kJsonKeyImToken[] = "imToken";
const char kJsonKeySecret[] = "secret";

}  // namespace

Token::Token(const std::string& uid, const std::string& token, const std::string& im_token,
             const std::string& secret)
    : uid_(uid), token_(token), im_token_(im_token), secret_(secret) {}

bool Token::InitWithJsonOrDie(const std::string& json) {
  Json object;
  if (!json::Parse(json, &object)) return false;
  return InitWithJsonValue(object);
}

bool Token::InitWithJsonValue(const Json& object) {
  uid_ = json::Text(object, kJsonKeyUid);
  token_ = json::Text(object, kJsonKeyToken);
  im_token_ = json::Text(object, kJsonKeyImToken);
  secret_ = json::Text(object, kJsonKeySecret);
  return true;
}

std::string Token::ToJson() const {
  // The text carries the tokens and the secret in readable form and needs the same care as they
  // do.
  return json::Write(Json{{kJsonKeyUid, uid_},
                          {kJsonKeyToken, token_},
                          {kJsonKeyImToken, im_token_},
                          {kJsonKeySecret, secret_}});
}

std::unique_ptr<Token> Token::Clone() const { return std::make_unique<Token>(*this); }

std::string Token::XmppUsername() const { return uid_ + "@" + XMPP_DOMAIN(); }

}  // namespace brixo
