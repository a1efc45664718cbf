/*
 * Completes prompts' answers and creates their stepper values on first use. markAnswered runs
 * before a completer does, so a second answer throws and leaves the first intact.
 */
#include "table/prompts.h"

#include "base/errors.h"

namespace vellisar {

void Prompt::markAnswered() {
  if (answered_) throw StateError("prompt answered twice");
  answered_ = true;
}

void AcknowledgePrompt::acknowledge() {
  markAnswered();
  completer_.complete();
}

Observable<Points>& ContractPrompt::value() {
  if (!value_) value_ = std::make_unique<Observable<Points>>(floor);
  return *value_;
}

void ContractPrompt::giveUp() {
  // A second answer throws before the flag changes.
  if (answered()) throw StateError("prompt answered twice");
  gaveUp_ = true;
  complete(std::nullopt);
}

Observable<Points>& BidPrompt::value() {
  if (!value_) value_ = std::make_unique<Observable<Points>>(minimum);
  return *value_;
}

void BidPrompt::answerAutomatically() {
  // With minimum 120 and maximum 110 there is no legal bid, so even one who must open passes.
  if (mustOpen && minimum <= maximum) {
    bid(minimum);
  } else {
    pass();
  }
}

}  // namespace vellisar
