#ifndef BRIXO_CORE_XMPP_SCRAM_CHALLENGE_H_
#define BRIXO_CORE_XMPP_SCRAM_CHALLENGE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace brixo {

// The most SCRAM iterations a sign-in computes: servers ask a few thousand,
// and each costs the engine thread a round of hashing before anything else
// of the connection moves.
constexpr uint64_t kLargestScramIterations = 100000;

// The iteration count ("i=") of SCRAM's first server message, given as the
// base64 text of a SASL challenge; nothing when it holds none that can be
// read. A count too large for 64 bits reads as the largest count.
std::optional<uint64_t> ScramIterationCount(const std::string& challenge_base64);

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_SCRAM_CHALLENGE_H_
