#ifndef BRIXO_BENCH_SUPPORT_BENCH_DIRECTOR_H_
#define BRIXO_BENCH_SUPPORT_BENCH_DIRECTOR_H_

#include <memory>
#include <string>

#include "core/director/director.h"
#include "core/user/token.h"

namespace brixo::bench {

// The data root of this run, removed at exit.
const std::string& DataRoot();

// A director signed in as u1 of team t1 over DataRoot()/`folder`, installed
// as the default; without a token, one no service accepts.
std::shared_ptr<Director> MakeDirector(const std::string& folder);
std::shared_ptr<Director> MakeDirector(const std::string& folder, const Token& token);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_SUPPORT_BENCH_DIRECTOR_H_
