/*
 * Parses the JSON text of a feed message into a new core action.
 */
#include "cocoa/BXCAction.h"

BXCAction::BXCAction() : action_(std::make_unique<brixo::Action>()) {}

std::shared_ptr<BXCAction> BXCAction::createWithJSON(const std::string& JSON) {
  std::shared_ptr<BXCAction> action(new BXCAction());
  action->action_->InitWithJson(JSON);
  return action;
}
